#!/bin/sh
# Runs the main job and the GL-heavy test groups under valgrind's memcheck,
# on a private Xvfb. Invalid accesses, uses of undefined values and
# definitely lost blocks fail; suppressions cover only the system's libraries
# (scripts/sanitize/valgrind.supp).
#   scripts/memcheck.sh [ctest name regex]
# The default regex is every test of the context, frame, textures, shading,
# painting, bump and primitives groups and the GL tests of the hardening
# group that paint or upload a few times (the cycle and soak tests are left
# to the sanitized suite: thousands of cycles under valgrind take minutes).
# MEMCHECK_JOBS sets the parallel runs (default: the number of cores).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
regex=${1:-'^(context|frame|textures|shading|painting|bump|primitives|hardening_(four_views|refused_upload|mipmap_levels|cancel))_'}
jobs=${MEMCHECK_JOBS:-$(nproc)}
# Not under memcheck: a test that faults on purpose inside a GL call (its
# invalid write is the point), one that replaces the global allocator, which
# memcheck cannot follow, and one that reads LD_LIBRARY_PATH, which valgrind
# extends.
exclude='ContextTest\.FaultDuringCreationEndsInOsSignalHit|^context_(overlay_records|arb_fallback)\.'

BUILD_DIR=$build "$root/scripts/build.sh"

# --keep-debuginfo: Mesa unloads its libraries before the leak report; their
# names stay in the stacks, where the suppressions look for them.
options="--error-exitcode=97 --leak-check=full --errors-for-leak-kinds=definite \
--show-leak-kinds=definite --num-callers=40 --child-silent-after-fork=yes --keep-debuginfo=yes"
supp="$root/scripts/sanitize/valgrind.supp"
# ctest runs each test case in its own process under the command set here.
cmake -S "$root" -B "$build" -DMEMORYCHECK_COMMAND="$(command -v valgrind)" \
    -DMEMORYCHECK_COMMAND_OPTIONS="$options" -DMEMORYCHECK_SUPPRESSIONS_FILE="$supp" >/dev/null

status=0
log_dir="$build/memcheck"
rm -rf "$log_dir" "$build/Testing/Temporary"/MemoryChecker.*
mkdir -p "$log_dir"

# The main job: q5view renders a frame, reads it back and writes it.
# shellcheck disable=SC2086
if ! "$root/scripts/with-xvfb.sh" -- valgrind $options --suppressions="$supp" \
    --log-file="$log_dir/q5view.log" "$build/bin/q5view" --out "$log_dir/frame.png" \
    >/dev/null 2>&1; then
    echo "memcheck: q5view: errors, see $log_dir/q5view.log" >&2
    status=1
fi

cd "$build"
"$root/scripts/with-xvfb.sh" -- ctest -T memcheck -R "$regex" -E "$exclude" -j "$jobs" --timeout 900 \
    >"$log_dir/ctest.log" 2>&1 || status=1
grep -E "tests passed|Memory checking results|^[A-Za-z ]+ - [0-9]+$" "$log_dir/ctest.log" >&2 || true

# Any error or definite leak in any test's log fails the run.
for log in Testing/Temporary/MemoryChecker.*.log; do
    [ -f "$log" ] || continue
    if grep -qE "ERROR SUMMARY: [1-9]" "$log"; then
        echo "memcheck: errors in $log" >&2
        status=1
    fi
done
exit $status
