#!/bin/sh
# Compiles the whole tree with clang into build-clang/ (or $CLANG_BUILD_DIR),
# warnings as errors as for gcc. Unoptimised and without debug information:
# the point is what clang accepts, not what it makes.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CLANG_BUILD_DIR:-$root/build-clang}
"$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG= -DCMAKE_CXX_FLAGS_DEBUG= >/dev/null
cmake --build "$build" -j "$(nproc)"
