#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test by what it needs (its label): the unit and
# window tests (window tests on Qt's offscreen platform), the tests of an installed copy, then the
# office tests against a real LibreOffice, a private print scheduler with a PDF printer and a
# private X display, all started here, and last the Debian package: built, checked by lintian, and
# the program run and printing from its files.
#
# Every label runs, whatever failed before it. The tests run with a temporary folder (TMPDIR) of
# this run's, and the office tests with a /tmp of their own (scripts/with-office-env.sh): what the
# tests leave there is named at the end, counts as a failure, and is removed. The last line sums up
# every label: "N passed, M failed", and the failed tests by name; the status is non-zero when
# anything failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" packages-run.txt packages-test.txt packages-package.txt
"$top/scripts/build.sh"
build=${VELMORA_BUILD_DIR:-$top/build}

run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmora-test-run.XXXXXX")
chmod 1777 "$run_tmp" # as /tmp: the tests that act as another user make their folders here too
export TMPDIR=$run_tmp
# Outside /tmp, which the office tests' environment replaces with its own.
leftovers=$build/test-leftovers.txt
log=$build/test-label.log
: >"$leftovers"
export VELMORA_LEFTOVERS_FILE=$leftovers

passed=0
failed=0
failed_names=()

# run_label WHAT CMD...: runs one ctest command line and adds what it counted. A run that ends
# without ctest's count (its environment did not start, no test had the label) is one failure.
run_label() {
    local what=$1 status=0 line names
    shift
    "$@" 2>&1 | tee "$log" || status=$?
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1 || true)
    if [ -z "$line" ]; then
        failed=$((failed + 1))
        failed_names+=("$what (no tests run, status $status)")
        return 0
    fi
    local bad total
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    names=$(awk '/^The following tests FAILED:/ {on = 1; next} on && /^[[:space:]]+[0-9]+ - / {
                     sub(/^[[:space:]]+[0-9]+ - /, ""); sub(/ \([^)]*\)$/, ""); print; next} on {on = 0}' "$log")
    while IFS= read -r name; do
        [ -n "$name" ] && failed_names+=("$name")
    done <<<"$names"
    if [ "$bad" -eq 0 ] && [ "$status" -ne 0 ]; then # every test passed, yet the run failed
        failed=$((failed + 1))
        failed_names+=("$what (status $status)")
    fi
    return 0
}

run_label "unit" ctest --test-dir "$build" -L unit --no-tests=error --output-on-failure -j "$(nproc)"
run_label "install" ctest --test-dir "$build" -L install -LE office --no-tests=error --output-on-failure
run_label "desktop" ctest --test-dir "$build" -L desktop --no-tests=error --output-on-failure
run_label "office" bash "$top/scripts/with-office-env.sh" \
    ctest --test-dir "$build" -L office --no-tests=error --output-on-failure
run_label "package" bash "$top/scripts/with-office-env.sh" \
    ctest --test-dir "$build" -L package --no-tests=error --output-on-failure

# What the tests left: in this run's TMPDIR (but the folder Qt makes for a user without
# XDG_RUNTIME_DIR, runtime-USER, which is not ours) and in the office tests' /tmp.
for entry in "$run_tmp"/* "$run_tmp"/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    case "${entry##*/}" in runtime-*) continue ;; esac
    echo "${entry##*/}" >>"$leftovers"
done
rm -rf "$run_tmp"
if [ -s "$leftovers" ]; then
    echo "test.sh: the tests left in the temporary folders: $(sort -u "$leftovers" | tr '\n' ' ')"
    failed=$((failed + 1))
    failed_names+=("nothing left in /tmp")
fi
rm -f "$leftovers" "$log"

summary="$passed passed, $failed failed"
if [ ${#failed_names[@]} -gt 0 ]; then
    summary+=": $(printf '%s, ' "${failed_names[@]}")"
    summary=${summary%, }
fi
echo "$summary"
[ "$failed" -eq 0 ]
