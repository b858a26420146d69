#!/bin/sh
# Builds everything and runs the whole test suite on a private Xvfb.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
cd "$build"
exec "$root/scripts/with-xvfb.sh" -- \
    ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
