#!/bin/sh
# Builds the benchmarks in Release (build-release/, or $BENCH_BUILD_DIR) and
# runs every program of bench/ on one private Xvfb, one process per subject,
# with repetitions; writes build/bench/report.md and build/bench/report.png
# (or into $BENCH_OUT_DIR). See bench/README.md for the rows and the report.
#   scripts/bench.sh [--repetitions N] [--min-time SECONDS] [--programs REGEX]
#   scripts/bench.sh --report-only      # the report again from the kept JSON
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-release}
out=${BENCH_OUT_DIR:-$root/build/bench}
"$root/scripts/bootstrap.sh" --bench
# Debian's Python, which has the bench set's matplotlib.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

if [ "${1:-}" = "--report-only" ]; then
    exec "$python" "$root/bench/bench_report.py" report --out "$out"
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target q5bench
mkdir -p "$out"
exec "$root/scripts/with-xvfb.sh" -- \
    "$python" "$root/bench/bench_report.py" run --bin "$build/bin" --out "$out" "$@"
