#!/usr/bin/env bash
# Runs CMD... with what the office tests need, all private to this run and torn down on exit:
#   - a temporary HOME (and the user's folders below it), so the office starts with a fresh
#     profile of its own;
#   - an Xvfb display (DISPLAY) for the tests that show the office's window;
#   - a private print scheduler on its own socket (CUPS_SERVER) with a PDF queue as its default
#     (VELMORA_TEST_QUEUE), writing into VELMORA_TEST_PDF_DIR, and a second one that holds at
#     most 3 waiting jobs (VELMORA_TEST_SMALL_SERVER, process VELMORA_TEST_SMALL_PID);
#   - a mount namespace of its own, in which /etc/cups and /tmp are folders of the run: the PDF
#     printer reads its settings only from /etc/cups, and the office's pipes go to /tmp whatever
#     TMPDIR says. So no system folder is written, and what the run leaves in /tmp is its own.
# The machine's printers, default printer and scheduler are never touched, and neither are the
# user's own CUPS settings (~/.cups/lpoptions): HOME and CUPS_SERVER are ours before any CUPS call.
# Exits with CMD's status. At the end it names what the command left in the run's /tmp (test
# folders, the office's lu*.tmp folders and pipes), on standard error and, when
# VELMORA_LEFTOVERS_FILE names a file (outside /tmp), one a line at its end.
#
# The namespace needs root: as root (CI) it is made directly; an ordinary user's run is made
# through sudo, and CMD runs as that user again (the schedulers stay root's, as the PDF printer
# must run as root).
#
# Ended normally or by a signal it can trap, it tears everything down. A SIGKILL leaves behind the
# Xvfb and the two cupsd it started, any office started under its HOME and its folder
# /tmp/velmora-office-env.XXXXXX (the namespace goes with the last of them); the next run finds
# such leftovers by the pid file in the folder and removes them before it starts.
set -Eeuo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 CMD [ARGS...]" >&2
    exit 2
fi

# Into a mount namespace of our own first, its mounts private (none reaches the machine's).
if [ -z "${VELMORA_OFFICE_ENV_INSIDE:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        exec env VELMORA_OFFICE_ENV_INSIDE=1 unshare --mount --propagation private bash "$0" "$@"
    fi
    if ! command -v sudo >/dev/null; then
        echo "with-office-env: a mount namespace needs root: run it as root, or install sudo" >&2
        exit 1
    fi
    exec sudo --preserve-env env PATH="$PATH" VELMORA_OFFICE_ENV_INSIDE=1 VELMORA_OFFICE_ENV_AS="$(id -u):$(id -g)" \
        unshare --mount --propagation private bash "$0" "$@"
fi
run_as=${VELMORA_OFFICE_ENV_AS:-} # uid:gid of the user who asked, when it came through sudo
unset VELMORA_OFFICE_ENV_INSIDE VELMORA_OFFICE_ENV_AS

log() { echo "with-office-env: $*" >&2; }
# A step that fails ends the run: say which, so that it never ends in silence.
trap 'log "failed (status $?) at line $LINENO: $BASH_COMMAND"' ERR

# Adds the PDF queue $1 on the scheduler CUPS_SERVER names. lpadmin warns that drivers are
# deprecated on every call, so its words are shown only when it fails; a scheduler that has just
# started may refuse the first call on a busy machine, so it is asked a few times.
add_pdf_queue() {
    local name=$1 out
    for _ in 1 2 3 4 5; do
        if out=$(lpadmin -p "$name" -E -v "cups-pdf:/$name" ${ppd:+-P "$ppd"} 2>&1); then return 0; fi
        sleep 1
    done
    log "could not add the printer $name: $out"
    return 1
}

# Processes started on behalf of a run (the office, started detached by the program under test)
# carry that run's temporary HOME (or one below it) in their environment; end exactly those.
kill_processes_of() {
    local dir=$1 sig=$2 pid
    for env in /proc/[0-9]*/environ; do
        pid=${env#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] && continue
        if grep -qzE "^HOME=$dir/home(/|\$)" "$env" 2>/dev/null; then
            kill "-$sig" "$pid" 2>/dev/null || true
        fi
    done
}

# Waits until the scheduler on socket $1 (process $2) answers; else says why and ends the run.
wait_for_scheduler() {
    local socket=$1 pid=$2 what=$3 out=$4 errors=$5
    for _ in $(seq 100); do
        if CUPS_SERVER="$socket" lpstat -r >/dev/null 2>&1; then return 0; fi
        if ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    log "$what did not start:"
    cat "$out" "$errors" >&2 2>/dev/null || true
    exit 1
}

# True while process $1 runs (a zombie, killed but not yet reaped, no longer does).
running() {
    local state
    kill -0 "$1" 2>/dev/null || return 1
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != Z ]
}

# A run ended by SIGKILL left its folder behind with its pid file; clear up after it.
remove_leftovers() {
    local dir owner pid
    for dir in /tmp/velmora-office-env.*; do
        [ -f "$dir/pid" ] || continue
        owner=$(cat "$dir/pid" 2>/dev/null || true)
        [ -n "$owner" ] && running "$owner" && continue
        log "removing what an earlier run left: $dir"
        kill_processes_of "$dir" KILL
        for pid in $(cat "$dir/xvfb.pid" "$dir/cupsd.pid" 2>/dev/null); do
            kill -KILL "$pid" 2>/dev/null || true
        done
        # Where an older run wrote its PDF printer's settings.
        [ -n "$owner" ] && rm -f "/etc/cups/cups-pdf-velmora-test-$owner.conf"
        rm -rf --one-file-system "$dir"
    done
}

remove_leftovers

# The run's folder, which the run sees as its /tmp; the scripts' own files are in a folder of the
# same name inside it (so their paths read the same in and out of the namespace), the pid files
# at its top, where a later run looks for them.
outer=$(mktemp -d /tmp/velmora-office-env.XXXXXX)
echo $$ >"$outer/pid"
base=$outer # once /tmp is the run's, the folder of that name in it
queue="velmora-test-$$"
cupspdf_conf="/etc/cups/cups-pdf-$queue.conf"
mounted=()
kept=()
kept_mounts=()
xvfb_pid=""
cupsd_pid=""
small_pid=""

# Names what is left in the run's /tmp besides the scripts' own files, the display's and the
# folder Qt makes for a user without XDG_RUNTIME_DIR (runtime-USER, not ours).
name_leftovers() {
    local left=() entry
    for entry in /tmp/* /tmp/.[!.]*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        case "${entry#/tmp/}" in
            pid | xvfb.pid | cupsd.pid | etc-cups | "${base##*/}" | .X11-unix | .X*-lock | runtime-*) continue ;;
        esac
        case " ${kept[*]-} " in *" ${entry#/tmp/} "*) continue ;; esac
        left+=("${entry#/tmp/}")
    done
    [ ${#left[@]} -eq 0 ] && return 0
    log "left in /tmp: ${left[*]}"
    if [ -n "${VELMORA_LEFTOVERS_FILE:-}" ]; then printf '%s\n' "${left[@]}" >>"$VELMORA_LEFTOVERS_FILE"; fi
}

cleanup() {
    set +e
    trap - ERR
    kill_processes_of "$base" TERM
    sleep 0.5
    kill_processes_of "$base" KILL
    for pid in $cupsd_pid $small_pid; do
        kill -CONT "$pid" 2>/dev/null # a test may have stopped it
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    if [ ${#mounted[@]} -eq 2 ]; then name_leftovers; fi
    [ ${#kept_mounts[@]} -gt 0 ] && umount --lazy "${kept_mounts[@]}"
    [ ${#mounted[@]} -gt 0 ] && umount --lazy "${mounted[@]}"
    rm -rf --one-file-system "$outer"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

chmod 1777 "$outer"
mkdir "$outer/etc-cups" "$outer/${outer##*/}"
mount --bind "$outer/etc-cups" /etc/cups
mounted=(/etc/cups)
# A checkout or build folder under /tmp (a clone made there, the current folder) stays in sight
# under the run's /tmp, at the same path: reached through an open descriptor of it, since the
# run's /tmp covers the way there.
kept=()
for path in "$PWD" "$(cd "$(dirname "$0")/.." && pwd -P)" "${VELMORA_BUILD_DIR:-}"; do
    case "$path" in /tmp/?*) ;; *) continue ;; esac
    name=${path#/tmp/}
    name=${name%%/*}
    [ -d "/tmp/$name" ] && [ ! -L "/tmp/$name" ] || continue
    case "$name" in "${outer##*/}") continue ;; esac
    case " ${kept[*]-} " in *" $name "*) continue ;; esac
    kept+=("$name")
done
kept_fds=()
for name in ${kept[@]+"${kept[@]}"}; do
    exec {fd}<"/tmp/$name"
    kept_fds+=("$fd")
done
mount --bind "$outer" /tmp
mounted=(/tmp /etc/cups)
kept_mounts=()
for i in ${kept[@]+"${!kept[@]}"}; do
    mkdir "/tmp/${kept[$i]}"
    mount --bind --no-canonicalize "/proc/$$/fd/${kept_fds[$i]}" "/tmp/${kept[$i]}"
    kept_mounts+=("/tmp/${kept[$i]}")
    fd=${kept_fds[$i]}
    exec {fd}<&-
done
# The scheduler runs its filters as an unprivileged user, which must reach these folders.
chmod 755 "$base"
export TMPDIR=/tmp

mkdir -p "$base/home" "$base/pdf" "$base/cups-pdf-spool" \
         "$base/cups/etc/ppd" "$base/cups/etc/ssl" "$base/cups/spool/tmp" "$base/cups/cache" \
         "$base/cups/state" "$base/cups/log"
chmod 1777 "$base/pdf" "$base/cups-pdf-spool"
chmod 755 "$base/home"
# Ours before any CUPS call: a Default line in the user's ~/.cups/lpoptions must not count.
export HOME="$base/home"
# The user's folders follow HOME: the office profiles go to its cache folder.
export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
sock="$base/cups/cups.sock"
export CUPS_SERVER="$sock"

# --- X display --------------------------------------------------------------------------------
# Xvfb picks a free display itself and writes its number to the given descriptor.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$base/display" >"$base/xvfb.log" 2>&1 &
xvfb_pid=$!
echo "$xvfb_pid" >/tmp/xvfb.pid
display=""
for _ in $(seq 100); do
    display=$(tr -dc '0-9' <"$base/display" 2>/dev/null || true)
    # The number is complete once the line ends.
    if [ -n "$display" ] && [ "$(tail -c1 "$base/display")" = "" ]; then break; fi
    display=""
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$display" ]; then
    log "Xvfb did not start:"; cat "$base/xvfb.log" >&2
    exit 1
fi

# --- print scheduler --------------------------------------------------------------------------
group=lp
getent group lpadmin >/dev/null && group=lpadmin
cat >"$base/cups/etc/cups-files.conf" <<EOF
ServerRoot $base/cups/etc
RequestRoot $base/cups/spool
TempDir $base/cups/spool/tmp
CacheDir $base/cups/cache
StateDir $base/cups/state
ServerKeychain $base/cups/etc/ssl
ErrorLog $base/cups/log/error_log
AccessLog $base/cups/log/access_log
PageLog $base/cups/log/page_log
User lp
Group lp
SystemGroup root $group
FileDevice No
EOF
cat >"$base/cups/etc/cupsd.conf" <<EOF
Listen $sock
LogLevel warn
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
# The PDF backend reads its settings from a file named after the device URI.
cat >"$cupspdf_conf" <<EOF
Out $base/pdf
Spool $base/cups-pdf-spool
AnonDirName $base/pdf
UserUMask 0000
Log $base/cups/log
Grp root
EOF

cupsd -f -c "$base/cups/etc/cupsd.conf" -s "$base/cups/etc/cups-files.conf" >"$base/cupsd.out" 2>&1 &
cupsd_pid=$!
echo "$cupsd_pid" >/tmp/cupsd.pid
wait_for_scheduler "$sock" "$cupsd_pid" "the print scheduler" "$base/cupsd.out" "$base/cups/log/error_log"

ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] || ppd=$(ls /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -n1)
add_pdf_queue "$queue"
lpadmin -d "$queue"
# Tests that remove the queue recreate it with the same driver.
export VELMORA_TEST_PPD="$ppd"
cupsenable "$queue"
cupsaccept "$queue"
if [ "$(lpstat -d 2>/dev/null)" != "system default destination: $queue" ]; then
    log "could not make $queue the default queue"; lpstat -t >&2 || true
    exit 1
fi

# --- a second scheduler that holds at most 3 waiting jobs ------------------------------------
# For the tests of a full queue (VELMORA_TEST_SMALL_SERVER, its pid VELMORA_TEST_SMALL_PID): a
# queue of the same name writes into the same folder.
small="$base/cups-small"
mkdir -p "$small/etc/ppd" "$small/etc/ssl" "$small/spool/tmp" "$small/cache" "$small/state" "$small/log"
sed "s#$base/cups/#$small/#g" "$base/cups/etc/cups-files.conf" >"$small/etc/cups-files.conf"
sed "s#$base/cups/#$small/#g" "$base/cups/etc/cupsd.conf" >"$small/etc/cupsd.conf"
echo "MaxJobs 3" >>"$small/etc/cupsd.conf"
cupsd -f -c "$small/etc/cupsd.conf" -s "$small/etc/cups-files.conf" >"$base/cupsd-small.out" 2>&1 &
small_pid=$!
echo "$small_pid" >>/tmp/cupsd.pid
wait_for_scheduler "$small/cups.sock" "$small_pid" "the small print scheduler" "$base/cupsd-small.out" "$small/log/error_log"
CUPS_SERVER="$small/cups.sock" add_pdf_queue "$queue"
CUPS_SERVER="$small/cups.sock" lpadmin -d "$queue"
export VELMORA_TEST_SMALL_SERVER="$small/cups.sock"
export VELMORA_TEST_SMALL_PID="$small_pid"

export DISPLAY=":$display"
export PRINTER="$queue"
export VELMORA_TEST_QUEUE="$queue"
export VELMORA_TEST_PDF_DIR="$base/pdf"
# The plain C locale, as on a fresh machine without one: the hardest case for Cyrillic file names.
export LC_ALL=C
unset LANG LANGUAGE
unset WAYLAND_DISPLAY

# Through sudo, the command runs as the user who asked, in a HOME of theirs.
as_user=()
if [ -n "$run_as" ]; then
    chown "$run_as" "$HOME"
    as_user=(setpriv --reuid="${run_as%:*}" --regid="${run_as#*:}" --init-groups --)
fi

set +e
trap - ERR # the command's own status is the run's
"${as_user[@]}" "$@"
status=$?
set -e
exit $status
