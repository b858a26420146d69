#!/bin/sh
# Configures and builds the project into build/ (or $BUILD_DIR); extra CMake
# options come from $CMAKE_OPTIONS.
#   scripts/build.sh [TARGET...]    only the targets named (and what they
#                                   need); without any, everything
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/bootstrap.sh"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_OPTIONS:-} >/dev/null
if [ $# -gt 0 ]; then
    set -- --target "$@"
fi
cmake --build "$build" -j "$(nproc)" "$@"
