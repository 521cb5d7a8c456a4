#!/usr/bin/env bash
# The menu entry and the AppStream metainfo validate, and the Debian package holds the program's
# files and names what it needs.  usage: test-package.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/velmora-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

case_name="menu entry and metainfo"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check "desktop-file-validate" desktop-file-validate "$work/prefix/share/applications/velmora.desktop"
for metainfo in "$work"/prefix/share/metainfo/*.metainfo.xml; do
    check "appstreamcli validate $metainfo" appstreamcli validate --no-net "$metainfo"
done

case_name="Debian package"
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { fail "cpack failed"; cat "$work/cpack.log" >&2; }
deb=$(ls "$work"/pkg/velmora_*.deb 2>/dev/null | head -n1)
if [ -z "$deb" ]; then
    fail "no package made"
else
    depends=$(dpkg-deb -f "$deb" Depends)
    # Each run-time package by name, the libraries found by dpkg-shlibdeps with versions.
    for pkg in libreoffice-writer libreoffice-core ure libcups2 xdg-utils fonts-liberation \
               'libqt6widgets6 (>=' 'libuno-cppu3 (>=' 'libc6 (>='; do
        case ", $depends," in
            *", $pkg"[,\ ]*) ;;
            *) fail "Depends lacks $pkg: $depends" ;;
        esac
    done
    case "$depends" in *nogui*) fail "Depends names the office built without printing: $depends" ;; esac
    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
    want=$(printf '%s\n' ./usr/bin/velmora ./usr/lib/velmora/libvelmora-office.so ./usr/share/applications/velmora.desktop \
        ./usr/share/icons/hicolor/{32x32,64x64,128x128,256x256}/apps/velmora.png \
        "./usr/share/metainfo/$(basename "$work"/prefix/share/metainfo/*.metainfo.xml)" \
        ./usr/share/velmora/Velmora.doc | sort)
    [ "$files" = "$want" ] || fail "package files: got
$files
want
$want"
    check "the program in the package is executable" sh -c "dpkg-deb -c '$deb' | grep '^-rwxr-xr-x .* ./usr/bin/velmora\$' >/dev/null"
fi

finish
