#!/usr/bin/env bash
# Builds the Debian package from the source package in debian/, into build-deb/ (or
# $VELMORA_PACKAGE_DIR): velmora_VERSION_ARCH.deb beside the source package (.dsc, .tar.xz), the
# .changes and .buildinfo files and the debug symbols (velmora-dbgsym_VERSION_ARCH.deb).
# Installs what the build needs first. The files git tracks are copied into the folder and built
# there, so nothing is written beside the sources and nothing else goes into the source package.
# DEB_BUILD_OPTIONS is passed on: with nocheck no test is built or run; without it the unit tests
# run at build time. The parallel jobs are bounded as for scripts/build.sh (VELMORA_JOBS chooses
# them). The whole build output is kept in the folder's build.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${VELMORA_PACKAGE_DIR:-$top/build-deb}
# nocheck goes with the build profile of that name, which leaves out what only the tests need.
profiles=()
case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) profiles=(-Pnocheck) ;; esac
"$top/scripts/install-deps.sh" packages-run.txt packages-package.txt
jobs=$(bash "$top/scripts/jobs.sh")
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
stage=$out/velmora-$version
log=$out/build.log

mkdir -p "$out"
rm -rf "$stage" "$out"/velmora_* "$out"/velmora-dbgsym_*
mkdir -p "$stage"
# The files git tracks, as they are in the working tree (changes not yet committed included, a
# tracked file deleted there left out): never one git does not track, such as a list saved in
# the checkout.
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$top" && git ls-files -z --cached |
        while IFS= read -r -d '' f; do if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi; done |
        tar --null --no-recursion -T - -cf -) | tar -xf - -C "$stage"
else
    tar -C "$top" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$stage"
fi

echo "package.sh: building velmora $version with $jobs parallel jobs; output in $log"
if ! (cd "$stage" && dpkg-buildpackage -us -uc -j"$jobs" "${profiles[@]}") >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "package.sh: the package build failed; the whole output, configure's included, is in $log" >&2
    echo "package.sh: the build tree is kept in $stage" >&2
    exit 1
fi
rm -rf "$stage"
ls "$out"/velmora_*.deb
