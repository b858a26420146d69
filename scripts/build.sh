#!/bin/sh
# Configures and builds the project into build/ (or $BUILD_DIR); extra CMake
# options come from $CMAKE_OPTIONS.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/bootstrap.sh"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_OPTIONS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
