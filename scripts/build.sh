#!/usr/bin/env bash
# Configures and builds into build/ (or $VELMORA_BUILD_DIR). VELMORA_JOBS bounds the parallel jobs
# (default: the cores, at most one job per 1.5 GB of memory: scripts/jobs.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$top/build}
jobs=$(bash "$top/scripts/jobs.sh")
log="$build/configure.log"
mkdir -p "$build"
if ! cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VELMORA_BUILD_TYPE:-RelWithDebInfo} "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "build.sh: configuring failed; the whole output is in $log" >&2
    exit 1
fi
cmake --build "$build" --parallel "$jobs"
