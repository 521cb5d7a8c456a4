#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package velmora_VERSION_ARCH.deb in the
# build folder. Install it with: sudo apt install ./build/velmora_*.deb
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" packages-run.txt
"$top/scripts/build.sh"
build=${VELMORA_BUILD_DIR:-$top/build}
rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/velmora_*.deb
