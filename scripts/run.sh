#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velmora.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" packages-run.txt
"$top/scripts/build.sh"
exec "${VELMORA_BUILD_DIR:-$top/build}/velmora"
