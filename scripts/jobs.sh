#!/usr/bin/env bash
# Prints how many parallel jobs a build may run: VELMORA_JOBS when set, else the cores, at most
# one job per 1.5 GB of available memory (a compiler of the office's headers takes about that).
set -euo pipefail
if [ -n "${VELMORA_JOBS:-}" ]; then
    echo "$VELMORA_JOBS"
    exit 0
fi
cores=$(nproc)
mem_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
jobs=$(( mem_kb / 1572864 ))
[ "$jobs" -lt 1 ] && jobs=1
[ "$jobs" -gt "$cores" ] && jobs=$cores
echo "$jobs"
