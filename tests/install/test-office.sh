#!/usr/bin/env bash
# The program itself prints on the office test environment (run it under with-office-env.sh),
# installed into a temporary prefix and run by root, and unpacked into a folder that the user
# running it (nobody) cannot write. The print is started by clicking its button on the test
# display; a SIGTERM during the timed wait after the first greeting ends it, and the place to go
# on from is the second name. Then two copies run from one folder print at once, and a copy's
# display dies in the middle of a print.
# The files are those of the build, or with PACKAGE_DIR those of the Debian package built there.
# usage: test-office.sh BUILD_DIR [PACKAGE_DIR]
. "$(dirname "$0")/lib.sh"
build=$(cd "$1" && pwd)
: "${VELMORA_TEST_PDF_DIR:?run under scripts/with-office-env.sh}"
# Below the environment's HOME, so that the offices started for these runs end with it.
work=$(mktemp -d "$HOME/velmora-office-run.XXXXXX")
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

take_program "$build" "$work" "${2:-}"
readonly_copy=$work/readonly
unpack_copy "$readonly_copy"
chmod -R go-w "$readonly_copy"

pdf_count() { find "$VELMORA_TEST_PDF_DIR" -name '*.pdf' | wc -l; }
queue_empty() { [ -z "$(lpstat -o "$VELMORA_TEST_QUEUE" 2>/dev/null)" ]; }

wait_pdfs() { # wait_pdfs COUNT SECONDS
    for _ in $(seq $(($2 * 5))); do
        if [ "$(pdf_count)" -ge "$1" ] && queue_empty; then return 0; fi
        sleep 0.2
    done
    return 1
}

# Presses the print button of the main window and OK in the confirmation; with PID, of that
# program's window (copies of the program stand one over the other).
start_print() { # start_print [PID]
    local win x y by=()
    [ -n "${1:-}" ] && by=(--all --pid "$1")
    win=$(xdotool search --sync --onlyvisible "${by[@]}" --name '^Velmora$' | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$win")"
    # The print button: 72,4 in the strip under the list, which lies at 8,250 in the window.
    x=$((X + 91)) y=$((Y + 265))
    xdotool windowraise "$win" mousemove --sync "$x" "$y" click 1
    local confirm
    for _ in $(seq 100); do
        confirm=$(xdotool search --onlyvisible "${by[@]}" --name '^Confirm$' 2>/dev/null | head -n1 || true)
        [ -n "$confirm" ] && break
        sleep 0.1
    done
    if [ -z "$confirm" ]; then fail "no confirmation after pressing the print button"; return 1; fi
    xdotool windowfocus --sync "$confirm" key Return
}

# Waits up to SECONDS for COMMAND to succeed.
wait_for() { # wait_for SECONDS COMMAND...
    local seconds=$1; shift
    for _ in $(seq $((seconds * 10))); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# The PDF files printed for a recipient's name (as the print server names them after the job).
pdfs_of() { find "$VELMORA_TEST_PDF_DIR" -name "$1[_-]*.pdf" | wc -l; }
printed() { [ "$(pdfs_of "$1")" -ge 1 ] && queue_empty; }

# No office runs on a profile below HOME.
no_office_on() { ! grep -qzF -- "-env:UserInstallation=file://$1/" /proc/[0-9]*/cmdline 2>/dev/null; }

# office_offline HOME USER: the office on that user's profile runs as that user, in a network
# namespace of its own (an ordinary user's inside a user namespace of its own).
office_offline() {
    local pids pid own
    pids=$(grep -lzF -- "-env:UserInstallation=file://$1/.cache/velmora/office-" /proc/[0-9]*/cmdline 2>/dev/null |
           cut -d/ -f3)
    [ -n "$pids" ] || { echo "no office on $1" >&2; return 1; }
    own=$(readlink /proc/self/ns/net)
    for pid in $pids; do
        [ -e "/proc/$pid" ] || continue # the grep itself, which named the profile too
        [ "$(stat -c %U "/proc/$pid")" = "$2" ] || return 1
        [ "$(readlink "/proc/$pid/ns/net")" != "$own" ] || return 1
        if [ "$2" != root ]; then
            [ "$(readlink "/proc/$pid/ns/user")" != "$(readlink /proc/self/ns/user)" ] || return 1
        fi
    done
}

# print_case NAME EXE HOME AS_USER: the user's settings ask for the timer with 30 s and name a list
# of two; the first greeting prints, SIGTERM comes during the wait.
print_case() {
    case_name=$1
    local exe=$2 home=$3 user=$4 exe_dir
    exe_dir=$(dirname "$exe")
    mkdir -p "$home"
    printf 'Анна Петрова\r\nБорис Смирнов' | iconv -f UTF-8 -t WINDOWS-1251 >"$home/Список.dat"
    write_ini "$home/.config/velmora/Velmora.ini" "[ANY]" "Etalon=" "ListName=$home/Список.dat" "" "[DELAY]" \
        "Mode=1" "Time=30"
    local run=()
    if [ "$user" != root ]; then
        chown -R "$user:" "$home"
        run=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
    fi
    local top_before exe_before pdfs_before
    top_before=$(tree_of "$prefix")
    exe_before=$(tree_of "$exe_dir")
    pdfs_before=$(pdf_count)

    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR HOME="$home" \
        "${run[@]}" "$exe" >"$work/program.log" 2>&1 &
    local pid=$!
    if ! wait_ready "$pid"; then fail "the program did not start"; cat "$work/program.log" >&2; return; fi
    start_print || { kill -KILL "$pid"; return; }
    if ! wait_pdfs $((pdfs_before + 1)) 120; then
        fail "the first greeting was not printed"; cat "$work/program.log" >&2
    fi
    local temp=$home/.cache/velmora
    check "the office runs without a network" office_offline "$home" "$user"
    check "the temporary document is in the private folder" test -f "$temp/~~Tmp.doc"
    check "the private folder is the user's alone" test "$(stat -c '%a %U' "$temp")" = "700 $user"
    check "the template copy belongs to the user" test "$(stat -c %U "$home/.local/share/velmora/Velmora.doc")" = "$user"

    kill -TERM "$pid"
    wait_exit "$pid" 30
    if [ "$exit_code" = running ]; then
        kill -KILL "$pid"; fail "still running 30 s after SIGTERM"
    else
        check "exit code 0 after SIGTERM (got $exit_code)" test "$exit_code" = 0
    fi
    sleep 2
    check "the run stopped after the first greeting" test "$(pdf_count)" = $((pdfs_before + 1))
    # The next print goes on with the second name.
    expect_ini "$home/.config/velmora/Velmora.ini" "$home/.local/share/velmora/Velmora.doc" "$home/Список.dat" 1 30 2
    check "the temporary document is deleted" test ! -e "$temp/~~Tmp.doc"
    check "nothing changed beside the program" test "$(tree_of "$exe_dir")" = "$exe_before"
    check "nothing changed under the prefix" test "$(tree_of "$prefix")" = "$top_before"
}

# Two copies run from one folder print different lists at once: each list whole, each copy with
# a temporary document of its own beside the program, and nothing of either left once both close.
two_copies_case() {
    case_name="two copies in one folder"
    local dir=$work/shared home=$work/home-two pids=() n
    unpack_copy "$dir"
    mkdir -p "$home"
    printf 'Alfa1\r\nAlfa2\r\nAlfa3\r\nAlfa4\r\nAlfa5' >"$dir/alfa.dat"
    printf 'Beta1\r\nBeta2\r\nBeta3\r\nBeta4\r\nBeta5' >"$dir/beta.dat"
    write_ini "$dir/Velmora.ini" "[ANY]" "Etalon=" "ListName=" "" "[DELAY]" "Mode=1" "Time=2"
    local before
    before=$(ls -A "$dir" | sort)
    for list in alfa beta; do
        env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR HOME="$home" \
            "$dir/velmora" "$dir/$list.dat" >"$work/program-$list.log" 2>&1 &
        pids+=($!)
        if ! wait_ready "${pids[-1]}"; then fail "copy $list did not start"; cat "$work/program-$list.log" >&2; fi
        start_print "${pids[-1]}" || true
    done
    check "each copy prints through a temporary document of its own" \
        wait_for 120 test -e "$dir/~~Tmp.doc" -a -e "$dir/~~Tmp-2.doc"
    { wait_for 240 printed Alfa5 && wait_for 60 printed Beta5; } || fail "the lists were not printed to their ends"
    for n in Alfa1 Alfa2 Alfa3 Alfa4 Alfa5 Beta1 Beta2 Beta3 Beta4 Beta5; do
        check "$n printed once" test "$(pdfs_of "$n")" = 1
    done
    for pid in "${pids[@]}"; do
        kill -TERM "$pid"
        wait_exit "$pid" 30
        if [ "$exit_code" = running ]; then kill -KILL "$pid"; fail "still running 30 s after SIGTERM"; fi
        check "exit code 0 after SIGTERM (got $exit_code)" test "$exit_code" = 0
    done
    check "nothing of either print is left beside the program" test "$(ls -A "$dir" | sort)" = "$before"
    check "both lists went to their ends: no place is kept" test "$(grep -c CONTINUE "$dir/Velmora.ini")" = 0
}

# The display dies during a timed wait, or during an office call that hangs (the office stopped):
# the program ends (status 1, as Qt ends it), its office with it, and its temporary document is
# not left behind.
display_lost_case() { # display_lost_case wait|call
    case_name="the display dies during a print, in a $1"
    local dir=$work/display-$1 home=$work/home-display-$1 display xvfb time=30
    [ "$1" = call ] && time=1
    unpack_copy "$dir"
    mkdir -p "$home"
    printf 'Gamma1\r\nGamma2\r\nGamma3' >"$dir/gamma.dat"
    write_ini "$dir/Velmora.ini" "[ANY]" "Etalon=" "ListName=$dir/gamma.dat" "" "[DELAY]" "Mode=1" "Time=$time"
    local before
    before=$(ls -A "$dir" | sort)
    Xvfb -displayfd 3 -noreset -nolisten tcp 3>"$work/display.number" >/dev/null 2>&1 &
    xvfb=$!
    wait_for 30 test -s "$work/display.number" || { fail "no display of its own"; kill "$xvfb"; return; }
    display=$(cat "$work/display.number")
    rm -f "$work/display.number"
    DISPLAY=:$display env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR \
        HOME="$home" "$dir/velmora" >"$work/program-display.log" 2>&1 &
    local pid=$!
    if ! wait_ready "$pid"; then fail "the program did not start"; kill "$xvfb"; return; fi
    DISPLAY=:$display start_print "$pid" || { kill -KILL "$pid" "$xvfb"; return; }
    if [ "$1" = call ]; then
        # The office stopped as soon as the first greeting is handed over: the next call hangs.
        check "the office starts" wait_for 120 test -e "$dir/~~Tmp.doc"
        local office
        office=$(grep -lzF -- "-env:UserInstallation=file://$home/" /proc/[0-9]*/cmdline 2>/dev/null | cut -d/ -f3 || true)
        check "the first greeting is printed" wait_for 120 printed Gamma1
        check "its office is found" test -n "$office"
        for p in $office; do kill -STOP "$p" 2>/dev/null || true; done
        sleep 3
    else
        check "the first greeting is printed" wait_for 120 printed Gamma1
    fi
    check "the temporary document is there" test -e "$dir/~~Tmp.doc"
    kill -KILL "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    wait_exit "$pid" 30
    if [ "$exit_code" = running ]; then kill -KILL "$pid"; fail "still running 30 s after the display died"; fi
    check "exit code 1, as Qt ends it (got $exit_code)" test "$exit_code" = 1
    check "the temporary document is removed" test ! -e "$dir/~~Tmp.doc"
    check "nothing of the print is left beside the program" test "$(ls -A "$dir" | sort)" = "$before"
    check "its office has ended" wait_for 10 no_office_on "$home"
}

print_case "installed copy run by root" "$prefix/bin/velmora" "$work/home-root" root
print_case "copy in a folder its user cannot write" "$readonly_copy/velmora" "$work/home-nobody" nobody
two_copies_case
display_lost_case wait
display_lost_case call

finish
