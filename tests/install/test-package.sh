#!/usr/bin/env bash
# The Debian package as scripts/package.sh builds it from debian/ (here with nocheck: the other
# labels run the tests): lintian --pedantic finds no error and no warning, and unpacked as dpkg
# would install it the package holds every file a desktop needs and nothing else, names what it
# needs, and its window pairs with its menu entry. The package stays in BUILD_DIR/package for the
# tests that run the program from its files. Run it under scripts/with-office-env.sh (a display).
# usage: test-package.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
: "${DISPLAY:?run under scripts/with-office-env.sh}"
packages=$build/package
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

case_name="package build"
rm -rf "$packages"
# A file git does not track, as a list saved in the checkout: it must stay out of the source package.
untracked=""
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    untracked=$top/velmora-package-test-untracked-$$.dat
    echo "Иванов Иван Иванович" >"$untracked"
    trap 'rm -rf "$work"; rm -f "$untracked"' EXIT
fi
if ! VELMORA_PACKAGE_DIR="$packages" DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
        bash "$top/scripts/package.sh" >"$work/package.log" 2>&1; then
    cat "$work/package.log" >&2
    fail "scripts/package.sh failed"
    finish
fi
deb=$(package_in "$packages")

# (dpkg-source itself leaves out a few of them, .gitignore among them.)
case_name="the source package holds tracked files only"
if [ -n "$untracked" ]; then
    rm -f "$untracked"
    version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
    tar -tJf "$packages/velmora_$version.tar.xz" | grep -v '/$' | sed "s#^velmora-$version/##" | sort >"$work/packed"
    git -C "$top" -c core.quotePath=false ls-files | sort >"$work/tracked"
    extra=$(comm -13 "$work/tracked" "$work/packed")
    [ -z "$extra" ] || fail "untracked files in the source package: $extra"
    check "the source package holds the sources" grep -qx 'src/app/Program.cpp' "$work/packed"
fi

case_name="lintian"
lintian_status=0
# Its own temporary files (it leaves some) in ours, which go with the test.
mkdir -p "$work/lintian-tmp"
TMPDIR=$work/lintian-tmp lintian --pedantic --display-info "$packages"/velmora_*.changes >"$work/lintian.txt" 2>&1 ||
    lintian_status=$?
cat "$work/lintian.txt"
if grep -E '^[EW]: ' "$work/lintian.txt" >/dev/null; then
    fail "lintian found errors or warnings"
elif [ "$lintian_status" -ne 0 ]; then
    fail "lintian ended with status $lintian_status"
fi

case_name="the files a desktop needs"
root=$work/root
dpkg-deb -x "$deb" "$root"
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -n1 || true)
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo" 2>/dev/null || true)
check "the metainfo is named by its id" test -n "$id" -a "$(basename "$metainfo")" = "$id.metainfo.xml"
files=$(cd "$root" && find . ! -type d | sort)
want=$(printf '%s\n' ./usr/bin/velmora ./usr/lib/velmora/libvelmora-office.so ./usr/share/velmora/Velmora.doc \
    ./usr/share/velmora/Velmora-markers.doc \
    "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
    ./usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/velmora.png \
    ./usr/share/icons/hicolor/scalable/apps/velmora.svg \
    ./usr/share/man/man1/velmora.1.gz ./usr/share/man/ru/man1/velmora.1.gz \
    ./usr/share/doc/velmora/copyright ./usr/share/doc/velmora/changelog.gz \
    ./usr/share/lintian/overrides/velmora | sort)
[ "$files" = "$want" ] || fail "package files: got
$files
want
$want"
check "the program is executable" test "$(stat -c %a "$root/usr/bin/velmora")" = 755
desktop=$root/usr/share/applications/$id.desktop
check "desktop-file-validate" desktop-file-validate "$desktop"
check "the metainfo launches the menu entry" \
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.txt" 2>&1 || true
if grep -E '^[EWIP]: ' "$work/appstream.txt" >/dev/null || ! grep -q 'Validation was successful' "$work/appstream.txt"; then
    fail "appstreamcli validate --pedantic: $(cat "$work/appstream.txt")"
fi
check "the copyright file gives the MIT (Expat) licence" grep -q '^License: Expat' "$root/usr/share/doc/velmora/copyright"
for lang in "" ru/; do
    check "the ${lang:-English }manual page renders without warnings" \
        sh -c "LC_ALL=C.UTF-8 man --warnings -l '$root/usr/share/man/${lang}man1/velmora.1.gz' 2>&1 >/dev/null | (! grep .)"
done
for elf in usr/bin/velmora usr/lib/velmora/libvelmora-office.so; do
    dynamic=$(readelf -d "$root/$elf")
    check "$elf is linked with BIND_NOW" grep -q 'BIND_NOW' <<<"$dynamic"
    check "$elf has a read-only relocation segment" sh -c "readelf -lW '$root/$elf' | grep -q GNU_RELRO"
done
check "the program is position-independent" sh -c "readelf -hW '$root/usr/bin/velmora' | grep -q 'DYN'"

case_name="what the package names"
field() { dpkg-deb -f "$deb" "$1"; }
has() { # has FIELD PACKAGE: FIELD names PACKAGE (with or without a version)
    case ", $(field "$1")," in *", $2"[,\ ]*) ;; *) fail "$1 lacks $2: $(field "$1")" ;; esac
}
for pkg in libreoffice-writer xdg-utils libqt6widgets6 libuno-cppu3 libcups2; do has Depends "$pkg"; done
for pkg in qt6-wayland libreoffice-gtk3 fonts-liberation; do has Recommends "$pkg"; done
has Suggests libreoffice-l10n-ru
depends=$(field Depends)
# Writer itself depends on the GUI build of the office, the one that prints; the build without it
# must not be able to stand in, and what Writer brings anyway is not named again.
case "$depends" in *nogui*|*"libreoffice-core"*|*"ure,"*|*"ure ("*) fail "Depends names the office's parts: $depends" ;; esac
check "libcups2 is named once" test "$(grep -o 'libcups2' <<<"$depends" | wc -l)" = 1
check "no maintainer scripts or triggers (no ldconfig for the private module)" \
    test "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | tr '\n' ' ')" = "./ ./control ./md5sums "
check "the section is one Debian knows" test "$(field Section)" = text
check "the maintainer has an address" sh -c "dpkg-deb -f '$deb' Maintainer | grep -q '<velmora@example.org>'"

case_name="the window pairs with its menu entry"
wmclass=$(sed -n 's/^StartupWMClass=//p' "$desktop")
mkdir -p "$work/home"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR HOME="$work/home" \
    "$root/usr/bin/velmora" >"$work/program.log" 2>&1 &
pid=$!
if [ -z "$wmclass" ]; then
    fail "the menu entry has no StartupWMClass"
elif ! timeout 60 xdotool search --sync --onlyvisible --class "^$wmclass\$" >/dev/null 2>&1; then
    fail "no window of class $wmclass within 60 s"; cat "$work/program.log" >&2
fi
kill -TERM "$pid" 2>/dev/null || true
wait_exit "$pid" 30
[ "$exit_code" = running ] && { kill -KILL "$pid"; fail "still running 30 s after SIGTERM"; }

finish
