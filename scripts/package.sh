#!/bin/sh
# Makes the Debian package of q5view and checks it with lintian:
#   scripts/package.sh        build-deb/q5view_VERSION_ARCH.deb
# Configured for /usr, as a system package must be, without the tests and
# benchmarks, in build-deb/ (or $BUILD_DIR). lintian's errors fail the run;
# its warnings and notes are printed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-deb}
"$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DQ5_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/q5view_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/q5view_*.deb)
# As root (CI containers) lintian says so on stderr; that is all it says there.
lintian --info --display-experimental --tag-display-limit 0 --fail-on error "$deb" 2>/dev/null
echo "$deb"
