#!/usr/bin/env bash
# The program itself, installed into a temporary prefix and unpacked into a folder of its own, run
# on the offscreen platform with a temporary HOME and ended by a signal: where its files went.
# The files are those of the build, or with PACKAGE_DIR those of the Debian package built there.
# usage: test-run.sh BUILD_DIR [PACKAGE_DIR]
. "$(dirname "$0")/lib.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

take_program "$build" "$work" "${2:-}"
unpacked=$work/unpacked
unpack_copy "$unpacked"

# run_program EXE SIGNAL [VAR=VALUE...]: runs it, ends it with the signal, checks it exits 0.
run_program() {
    local exe=$1 sig=$2; shift 2
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR -u DISPLAY \
        -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$@" "$exe" >"$work/program.log" 2>&1 &
    local pid=$!
    if ! wait_ready "$pid"; then
        fail "the program did not start"; cat "$work/program.log" >&2; return
    fi
    kill "-$sig" "$pid"
    wait_exit "$pid" 20
    if [ "$exit_code" = running ]; then
        kill -KILL "$pid"; fail "still running 20 s after SIG$sig"
    elif [ "$exit_code" != 0 ]; then
        fail "exit code $exit_code after SIG$sig"; cat "$work/program.log" >&2
    fi
}

case_name="installed, first run, SIGTERM"
home=$work/home1
mkdir -p "$home"
before=$(tree_of "$prefix")
run_program "$prefix/bin/velmora" TERM HOME="$home"
expect_ini "$home/.config/velmora/Velmora.ini" "$home/.local/share/velmora/Velmora.doc" "" 0 1
check "the template copy is the sample" cmp -s "$prefix/share/velmora/Velmora.doc" "$home/.local/share/velmora/Velmora.doc"
check "the sample of the markers is copied beside it" \
    cmp -s "$prefix/share/velmora/Velmora-markers.doc" "$home/.local/share/velmora/Velmora-markers.doc"
check "the temporary folder is private" test "$(mode_of "$home/.cache/velmora")" = 700
check "no temporary document is left" test ! -e "$home/.cache/velmora/~~Tmp.doc"
check "nothing changed under the prefix" test "$(tree_of "$prefix")" = "$before"

case_name="installed, the user's own folders and files, SIGINT"
home=$work/home2
mkdir -p "$home/data/velmora"
printf 'edited by the user' >"$home/data/velmora/Velmora.doc"
printf 'Анна\r\nБорис' | iconv -f UTF-8 -t WINDOWS-1251 >"$home/Список.dat"
write_ini "$home/cfg/velmora/Velmora.ini" "[DELAY]" "Mode=1" "Time=7" "[ANY]" "Etalon=$home/Мой шаблон.doc" \
    "ListName=$home/Список.dat"
run_program "$prefix/bin/velmora" INT HOME="$home" XDG_CONFIG_HOME="$home/cfg" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/run"
check "the settings are read and saved back" \
    test "$(ini_text "$home/cfg/velmora/Velmora.ini")" = \
    "[DELAY]\\r\\nMode=1\\r\\nTime=7\\r\\n[ANY]\\r\\nEtalon=$home/Мой шаблон.doc\\r\\nListName=$home/Список.dat\\r\\n"
check "the user's template copy is kept" test "$(cat "$home/data/velmora/Velmora.doc")" = "edited by the user"
check "the temporary folder is in the runtime folder" test "$(mode_of "$home/run/velmora")" = 700
check "nothing under the default folders" test ! -e "$home/.config" -a ! -e "$home/.local"
check "nothing changed under the prefix" test "$(tree_of "$prefix")" = "$before"

case_name="unpacked copy, SIGTERM"
home=$work/home3
mkdir -p "$home"
run_program "$unpacked/velmora" TERM HOME="$home"
expect_ini "$unpacked/Velmora.ini" "$unpacked/Velmora.doc" "" 0 1
check "nothing in the user's folders" test -z "$(ls -A "$home")"

finish
