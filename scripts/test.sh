#!/bin/sh
# Builds everything and runs the whole test suite on a private Xvfb.
#   scripts/test.sh [--sanitize] [ctest arguments...]
# --sanitize builds with clang, ASan and UBSan into build-asan/ (or
# $BUILD_DIR) and runs the suite there; any report fails the test that caused
# it. clang, because its UBSan also checks that a call through a function
# pointer has the function's own type (the host's slots); gcc's does not.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--sanitize" ]; then
    shift
    build=${BUILD_DIR:-$root/build-asan}
    BUILD_DIR=$build CMAKE_OPTIONS="-DQ5_SANITIZE=ON -DQ5_BUILD_BENCH=OFF \
-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++" "$root/scripts/build.sh"
    # Leaks of the system's own libraries are suppressed by name; a report
    # from any of the project's code fails its test.
    # Mesa unloads its driver before the leak report, which leaves the
    # driver's frames nameless; preloaded, it stays mapped and its own leaks
    # are suppressed by name. The runtime then no longer comes first, which
    # is harmless for a preloaded library. No ODR check: the host and the
    # plug-in each carry the text and geometry libraries, the plug-in's hidden.
    dri=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)
    if [ -n "$dri" ]; then
        LD_PRELOAD="$dri${LD_PRELOAD:+:$LD_PRELOAD}"
        export LD_PRELOAD
    fi
    ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:detect_odr_violation=0:suppressions=$root/scripts/sanitize/asan.supp:${ASAN_OPTIONS:-}"
    LSAN_OPTIONS="suppressions=$root/scripts/sanitize/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
    # GLib's objects come from its slice allocator, where LSan does not look
    # and GLib's frames would cut its stacks short anyway: leaks of GObjects
    # are the memcheck run's (scripts/memcheck.sh) to find.
    export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
else
    build=${BUILD_DIR:-$root/build}
    BUILD_DIR=$build "$root/scripts/build.sh"
fi
cd "$build"
exec "$root/scripts/with-xvfb.sh" -- \
    ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
