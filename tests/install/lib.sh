# Helpers for the tests that run the program itself: start it, wait until it listens for SIGTERM,
# end it, and look at the files it left. Sourced by the test scripts beside this file.
set -euo pipefail

failures=0
fail() { echo "FAIL: $case_name: $*" >&2; failures=$((failures + 1)); }
check() { # check DESCRIPTION COMMAND...
    local what=$1; shift
    if ! "$@"; then fail "$what"; fi
}

# The program's files under test, from a build or from a Debian package: an installed copy under
# $prefix (installed from the build into WORK/prefix, or the package unpacked into WORK/root as dpkg
# would install it), and the files an unpacked copy is made of.
take_program() { # take_program BUILD_DIR WORK [PACKAGE_DIR]
    local build=$1 work=$2 packages=${3:-}
    if [ -z "$packages" ]; then
        prefix=$work/prefix
        cmake --install "$build" --prefix "$prefix" >/dev/null
        copy_files=("$build/velmora" "$build/libvelmora-office.so" "$build/Velmora.doc" "$build/Velmora-markers.doc")
        return
    fi
    local deb
    deb=$(package_in "$packages")
    dpkg-deb -x "$deb" "$work/root"
    prefix=$work/root/usr
    copy_files=("$prefix/bin/velmora" "$prefix/lib/velmora/libvelmora-office.so" "$prefix/share/velmora/Velmora.doc"
                "$prefix/share/velmora/Velmora-markers.doc")
    echo "testing the files of $deb"
}

# The program's package in a folder that scripts/package.sh built into (not its debug symbols).
package_in() {
    local debs=("$1"/velmora_*.deb)
    if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
        echo "no single velmora_*.deb in $1" >&2
        exit 1
    fi
    echo "${debs[0]}"
}

# Copies the program (the executable, the office module, the sample template) into DIR, as one
# unpacked anywhere would stand.
unpack_copy() { # unpack_copy DIR
    mkdir -p "$1"
    cp "${copy_files[@]}" "$1/"
}

# Every path below DIR with its checksum (files) or type, one per line, sorted.
tree_of() {
    (cd "$1" && find . -printf '%p %y %m\n' | sort && find . -type f -exec md5sum {} + | sort -k2)
}

# The program has its handler for SIGTERM in place once the bit for signal 15 shows in SigCgt.
wait_ready() {
    local pid=$1 mask
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || return 1
        mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
        if (( (16#$mask >> 14) & 1 )); then return 0; fi
        sleep 0.1
    done
    return 1
}

# Waits up to SECONDS for the child PID to end; sets exit_code to its exit code, or "running".
wait_exit() {
    local pid=$1 seconds=$2
    exit_code=running
    for _ in $(seq $((seconds * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            exit_code=0
            wait "$pid" || exit_code=$?
            return
        fi
        sleep 0.1
    done
}

# The settings file as text: Windows-1251 bytes, CR LF shown as "\r\n".
ini_text() {
    iconv -f WINDOWS-1251 -t UTF-8 "$1" | sed -z 's/\r/\\r/g; s/\n/\\n/g'
}

# With PLACE, the section of an unfinished run follows: the line to go on from, under any list's
# fingerprint.
expect_ini() { # expect_ini FILE ETALON LISTNAME MODE TIME [PLACE]
    local want="[ANY]\\r\\nEtalon=$2\\r\\nListName=$3\\r\\n\\r\\n[DELAY]\\r\\nMode=$4\\r\\nTime=$5\\r\\n"
    if [ ! -f "$1" ]; then fail "no settings file $1"; return; fi
    local got tail='' pattern='^$'
    got=$(ini_text "$1")
    if [ $# -ge 6 ]; then
        pattern='^\\r\\n\[CONTINUE\]\\r\\n[0-9a-f]{16}='"$(printf '%010d' "$6")"'\\r\\n$'
    fi
    tail=${got:${#want}}
    if [ "${got:0:${#want}}" != "$want" ] || ! [[ "$tail" =~ $pattern ]]; then
        fail "settings file $1: got '$got', want '$want' and a tail matching '$pattern'"
    fi
}

# mode of a path as octal digits, e.g. 700
mode_of() { stat -c %a "$1"; }

# Writes the settings file from UTF-8 text lines joined with CR LF.
write_ini() { # write_ini FILE LINE...
    local file=$1; shift
    mkdir -p "$(dirname "$file")"
    printf '%s\r\n' "$@" | iconv -f UTF-8 -t WINDOWS-1251 >"$file"
}

finish() {
    if [ "$failures" -eq 0 ]; then
        echo "all cases passed"
        exit 0
    fi
    echo "$failures failure(s)" >&2
    exit 1
}
