#!/bin/sh
# Builds everything and runs the whole test suite on a private Xvfb.
#   scripts/test.sh [--sanitize] [ctest arguments...]
# --sanitize builds with ASan and UBSan into build-asan/ (or $BUILD_DIR) and
# runs the suite there; any report fails the test that caused it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--sanitize" ]; then
    shift
    build=${BUILD_DIR:-$root/build-asan}
    BUILD_DIR=$build CMAKE_OPTIONS="-DQ5_SANITIZE=ON -DQ5_BUILD_BENCH=OFF" \
        "$root/scripts/build.sh"
    # Leaks of the system's own libraries are suppressed by name; a report
    # from any of the project's code fails its test.
    # Full stacks for leaks: Mesa's libraries have no frame pointers, and the
    # suppressions look for them in the stack. No ODR check: the host and the
    # plug-in each carry the text and geometry libraries, the plug-in's hidden.
    ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:detect_odr_violation=0:suppressions=$root/scripts/sanitize/asan.supp:${ASAN_OPTIONS:-}"
    LSAN_OPTIONS="suppressions=$root/scripts/sanitize/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
    export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
else
    build=${BUILD_DIR:-$root/build}
    BUILD_DIR=$build "$root/scripts/build.sh"
fi
cd "$build"
exec "$root/scripts/with-xvfb.sh" -- \
    ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
