#!/bin/sh
# Builds one libFuzzer target with clang into build-fuzz/ (or $BUILD_DIR) and
# runs it for SECONDS, starting from its seed corpus in fuzz/corpus/TARGET.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# New inputs go to build-fuzz/corpus/TARGET, crash inputs to
# build-fuzz/crashes/TARGET; keep a crash as fuzz/regressions/TARGET/NAME so
# that the normal suite replays it. program_text compiles what it generates
# in a GL context on $DISPLAY: run it under scripts/with-xvfb.sh.
#   scripts/fuzz.sh --build
# builds every target of the fuzz build (the plug-in and q5view instrumented
# too) and runs nothing.
set -eu
if [ "${1:-}" != --build ] && [ $# -lt 2 ]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...] | --build" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
"$root/scripts/bootstrap.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQ5_FUZZ=ON -DBUILD_TESTING=OFF -DQ5_BUILD_BENCH=OFF >/dev/null
fi
if [ "$1" = --build ]; then
    exec cmake --build "$build" -j "$(nproc)"
fi
target=$1
seconds=$2
shift 2
cmake --build "$build" -j "$(nproc)" --target "fuzz_$target"

corpus="$build/corpus/$target"
crashes="$build/crashes/$target"
mkdir -p "$corpus" "$crashes"
# An allocation past 1 GiB fails as on a machine out of memory (the image
# loaders ask for what a header claims and cope with a refusal); below that,
# libFuzzer's own limit reports it.
ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=1024:${ASAN_OPTIONS:-}"
LSAN_OPTIONS="suppressions=$root/scripts/sanitize/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export ASAN_OPTIONS LSAN_OPTIONS
# A target's dictionary of keywords, when it has one: fuzz/TARGET.dict.
dict=""
if [ -f "$root/fuzz/$target.dict" ]; then
    dict="-dict=$root/fuzz/$target.dict"
fi
# One worker; -timeout turns a hang (an input that takes too long) into a
# kept crash input as well.
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$crashes/" -print_final_stats=1 $dict "$@" "$corpus" "$root/fuzz/corpus/$target"
