#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test by what it needs (its label): the unit and
# window tests (window tests on Qt's offscreen platform), the tests of an installed copy, then the
# office tests against a real LibreOffice, a private print scheduler with a PDF printer and a
# private X display, all started here, and last the Debian package: built, checked by lintian, and
# the program run and printing from its files.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" packages-run.txt packages-test.txt packages-package.txt
"$top/scripts/build.sh"
build=${VELMORA_BUILD_DIR:-$top/build}

status=0
ctest --test-dir "$build" -L unit --output-on-failure -j "$(nproc)" || status=1
ctest --test-dir "$build" -L install -LE office --output-on-failure || status=1
ctest --test-dir "$build" -L desktop --output-on-failure || status=1
bash "$top/scripts/with-office-env.sh" ctest --test-dir "$build" -L office --output-on-failure || status=1
bash "$top/scripts/with-office-env.sh" ctest --test-dir "$build" -L package --output-on-failure || status=1
exit $status
