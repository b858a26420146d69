#!/bin/sh
# Makes the Debian package of q5view and checks it with lintian:
#   scripts/package.sh [--apt]    build-deb/q5view_VERSION_ARCH.deb
# Configured for /usr, as a system package must be, without the tests and
# benchmarks, in build-deb/ (or $BUILD_DIR). lintian's errors fail the run;
# its warnings and notes are printed. --apt (as root, where q5view is not
# installed) then installs the package with apt, runs it, removes and purges
# it, and checks that none of its files is left.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-deb}
apt=
[ "${1:-}" = "--apt" ] && apt=1
"$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DQ5_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/q5view_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/q5view_*.deb)
echo "package: $deb"
# As root (CI containers) lintian says so on stderr; that is all it says there.
lintian --display-info --display-experimental --tag-display-limit 0 --fail-on error "$deb" 2>/dev/null
echo "lintian: no errors"
[ -n "$apt" ] || exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "package.sh --apt installs the package: run it as root" >&2
    exit 1
fi
if dpkg-query -W -f='${Status}\n' q5view 2>/dev/null | grep -qv 'not-installed'; then
    echo "package.sh --apt: q5view is installed on this machine already; not touching it" >&2
    exit 1
fi
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./|/|; /[^/]$/p')
export DEBIAN_FRONTEND=noninteractive
aptget() {
    apt-get -o DPkg::Lock::Timeout=300 -y -q "$@"
}
# Removed or purged, dpkg must know nothing of the package (maintainer
# scripts would leave it "rc", half removed) and none of its files may be left.
check_gone() {
    if dpkg-query -W -f='${Status}\n' q5view 2>/dev/null | grep -qv 'not-installed'; then
        echo "package.sh --apt: after $1, dpkg still knows q5view:" >&2
        dpkg-query -W -f='${Status}\n' q5view >&2
        exit 1
    fi
    left=
    for f in $files; do
        [ -e "$f" ] && left="$left $f"
    done
    if [ -n "$left" ]; then
        echo "package.sh --apt: left behind after $1:$left" >&2
        exit 1
    fi
}
for way in remove purge; do
    aptget install "$deb"
    /usr/bin/q5view --version
    frame=$(mktemp -d)
    /usr/bin/q5view --empty --size 32x32 --out "$frame/frame.png"
    rm -rf "$frame"
    aptget "$way" q5view
    check_gone "apt-get $way"
done
echo "apt: installed, ran, removed; installed, ran, purged; nothing left"
