#!/usr/bin/env python3
"""Runs the benchmark programs and writes the report (see bench/README.md).

    bench_report.py run --bin DIR --out DIR [--repetitions N] [--min-time S]
    bench_report.py report --out DIR

`run` starts every bench_* program of DIR once per subject (the rows that
share BM_<Subject>_), so that a driver row and its bare twin run in the same
process, with their repetitions interleaved at random, and keeps Google
Benchmark's JSON output in OUT/json; then it writes the report. `report`
writes OUT/report.md and OUT/report.png again from the JSON kept.
"""

import argparse
import glob
import json
import math
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_mesh_cache_report  # noqa: E402
import bench_load  # noqa: E402  (the load rows: bench_load.py)

BASELINES = ("Bare", "Plain")  # in order of preference
RUN_SUFFIX = re.compile(r"/(?:repeats|min_time|min_warmup_time|iterations|threads):[^/]+"
                        r"|/(?:real_time|manual_time|process_time)")
NAME = re.compile(r"^BM_(?P<subject>[A-Za-z0-9]+)_(?P<variant>[A-Za-z0-9]+)(?P<args>/.*)?$")
# Goals: (subject, variant, arguments as a regular expression, highest
# ratio against the twin, what the goal says).
GOALS = [
    ("ResizedCopy", "Host", r".*", 0.2, "at least 5 times faster than the float resampler"),
    ("LoadTexture", "NoCopy", r".*", 1.05, "the no-copy upload costs what the bare upload costs"),
    ("PaintSolid", "Driver", r"/kind:\d+/lights:\d+/grid:708/width:640(/.*)?", 1.05,
     "a million lit triangles at 640 x 480 cost what the bare loop costs"),
    ("PaintSolid", "Driver", r"/kind:\d+/lights:\d+/grid:708/width:1(/.*)?", 1.10,
     "a million lit triangles at 1 x 1 cost at most a tenth more than the bare loop"),
]
# Speed-ups: (subject, faster variant, slower variant, arguments as a
# regular expression, lowest speed-up, what the goal says); the speed-up is
# the slower row's median over the faster one's, same arguments.
SPEEDUPS = [
    ("PaintSolid", "Cached", "Driver", r"/kind:\d+/lights:\d+/grid:708/width:640(/.*)?", 1.5,
     "the static-mesh cache, hash included, at least 1.5 times faster on a million triangles at 640 x 480"),
    ("PaintSolid", "Cached", "Driver", r"/kind:\d+/lights:\d+/grid:708/width:1(/.*)?", 3.0,
     "the static-mesh cache, hash included, at least 3 times faster on a million triangles at 1 x 1"),
]
# Batch scaling: N jobs at least 0.7 x N times as fast as a loop of one
# q5view per file, for the job counts the batch row runs (its ratio against
# the loop at most 1 / (0.7 N)); one job at least as fast as the loop.
SCALING = 0.7
for jobs in sorted({1, 4, len(os.sched_getaffinity(0))}):
    GOALS.append(("Batch", "Jobs", rf"/jobs:{jobs}", 1.0 if jobs == 1 else 1 / (SCALING * jobs),
                  f"{jobs} jobs render 300 small models at least {1 if jobs == 1 else SCALING * jobs:g} "
                  "times as fast as one q5view per file"))
# Shares: (subject and variant of the part, subject and variant of the
# whole, highest share, what the goal says), same arguments.
SHARES = [
    (("Frame", "Driver"), ("FrameObject", "Driver"), 0.01,
     "frame set-up (the frame without objects) under 1 % of a frame with a 100k-triangle object"),
    (("MapUpload", "ReadyNormal"), ("MapUpload", "Colour"), 1.05,
     "a ready normal map's upload at a bind costs what a colour map of the same size costs (within 5 %)"),
]
RATIO_TICS_WIDE = (0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100)
RATIO_TICS_NARROW = (0.5, 0.8, 0.9, 0.95, 1, 1.05, 1.1, 1.25, 1.5, 2)
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def split_name(name):
    """(subject, variant, args) of a row name; a name outside the
    convention is a subject of its own without a variant."""
    m = NAME.match(name)
    if not m:
        return name, "", ""
    # Google Benchmark appends how a row was run (repetitions set in the
    # program, real time); they are not arguments.
    args = RUN_SUFFIX.sub("", m.group("args") or "")
    return m.group("subject"), m.group("variant"), args


def list_rows(program):
    out = subprocess.run([program, "--benchmark_list_tests=true"], capture_output=True,
                         text=True, check=True).stdout
    return [line.strip() for line in out.splitlines() if line.strip()]


def run(args):
    json_dir = os.path.join(args.out, "json")
    os.makedirs(json_dir, exist_ok=True)
    for old in glob.glob(os.path.join(json_dir, "*.json")):
        os.remove(old)
    failures = []
    programs = sorted(p for p in glob.glob(os.path.join(args.bin, "bench_*"))
                      if os.access(p, os.X_OK) and not p.endswith(".py") and
                      re.search(args.programs, os.path.basename(p)))
    # The load rows (bench_load.py) count as a program named bench_load.
    with_load = re.search(args.programs, "bench_load") is not None
    if not programs and not with_load:
        sys.exit(f"bench_report: no bench_* programs in {args.bin}")
    started = time.time()
    for program in programs:
        name = os.path.basename(program)
        subjects = []
        for row in list_rows(program):
            subject = split_name(row)[0]
            if subject not in subjects:
                subjects.append(subject)
        for subject in subjects:
            pattern = (f"^BM_{subject}_[A-Za-z0-9]+(/.*)?$" if NAME.match(f"BM_{subject}_X")
                       else f"^{re.escape(subject)}$")
            out = os.path.join(json_dir, f"{name}.{subject}.json")
            command = [program, f"--benchmark_filter={pattern}",
                       f"--benchmark_repetitions={args.repetitions}",
                       "--benchmark_enable_random_interleaving=true",
                       f"--benchmark_min_time={args.min_time}",
                       f"--benchmark_out={out}", "--benchmark_out_format=json",
                       "--benchmark_format=console"]
            print(f"bench: {name} {subject}", flush=True)
            with open(out[:-len(".json")] + ".log", "w") as log:
                status = subprocess.run(command, stdout=log, stderr=subprocess.STDOUT).returncode
            if status != 0:
                failures.append(f"{name} {subject} (exit status {status}, see {log.name})")
                print(f"bench: {name} {subject} failed, exit status {status}", flush=True)
    if with_load:
        bench_load.run_load(args)
    with open(os.path.join(json_dir, "run.json"), "w") as f:
        json.dump({"failures": failures, "seconds": time.time() - started,
                   "repetitions": args.repetitions, "min_time": args.min_time,
                   "load_after": os.getloadavg()}, f)
    report(args)
    if failures:
        sys.exit("bench: failed: " + "; ".join(failures))


class Row:
    def __init__(self, program, name):
        self.program = program
        self.name = name
        self.subject, self.variant, self.args = split_name(name)
        self.times = {}  # repetition index -> milliseconds (real time)
        self.cpu = []  # seconds of CPU time per iteration, each repetition
        self.counters = {}
        self.error = None

    @property
    def median(self):
        return statistics.median(self.times.values()) if self.times else float("nan")

    def spread(self):
        """Lowest and highest repetition, relative to the median."""
        values = list(self.times.values())
        if not values:
            return float("nan"), float("nan")
        return min(values) / self.median - 1.0, max(values) / self.median - 1.0


def load(json_dir):
    rows, context, run_info = {}, {}, {}
    for path in sorted(glob.glob(os.path.join(json_dir, "bench_*.json"))):
        with open(path) as f:
            try:
                data = json.load(f)
            except json.JSONDecodeError:
                continue
        context = context or data.get("context", {})
        program = os.path.basename(path).split(".")[0]
        for b in data.get("benchmarks", []):
            if b.get("run_type") != "iteration":
                continue
            name = b.get("run_name", b["name"])
            row = rows.setdefault((program, name), Row(program, name))
            if b.get("error_occurred"):
                row.error = b.get("error_message", "error")
                continue
            ms = b["real_time"] * TO_MS[b.get("time_unit", "ns")]
            row.times[b.get("repetition_index", len(row.times))] = ms
            row.cpu.append(b["cpu_time"] * TO_MS[b.get("time_unit", "ns")] / 1000.0)
            for key, value in b.items():
                if key in ("triangles", "items", "items_per_second"):
                    row.counters.setdefault(key, []).append(value)
    info = os.path.join(json_dir, "run.json")
    if os.path.exists(info):
        with open(info) as f:
            run_info = json.load(f)
    return list(rows.values()), context, run_info


def baseline_of(row, rows):
    if row.variant in BASELINES or not row.variant:
        return None
    index = {(r.program, r.subject, r.variant, r.args): r for r in rows}
    for args in (row.args, ""):
        for variant in BASELINES:
            twin = index.get((row.program, row.subject, variant, args))
            if twin is not None and twin.times:
                return twin
    return None


def paired_ratios(row, twin):
    shared = sorted(set(row.times) & set(twin.times))
    return [row.times[i] / twin.times[i] for i in shared]


def fmt_ms(ms):
    if math.isnan(ms):
        return "—"
    if ms >= 100:
        return f"{ms:.0f} ms"
    if ms >= 1:
        return f"{ms:.2f} ms"
    return f"{ms * 1000:.1f} µs"


def fmt_per_unit(ms):
    """A cost per unit of work, down to nanoseconds."""
    if abs(ms) >= 0.001 or ms == 0:
        return fmt_ms(ms)
    return f"{ms * 1e6:.2f} ns"


def fmt_spread(row):
    lo, hi = row.spread()
    if math.isnan(lo):
        return "—"
    return f"{lo * 100:+.0f}/{hi * 100:+.0f} %"


def work_of(row):
    """Triangles, else items, of one iteration (None when neither is known)."""
    if "triangles" in row.counters:
        return "triangles", statistics.median(row.counters["triangles"])
    if "items" in row.counters:
        return "items", statistics.median(row.counters["items"])
    if "items_per_second" in row.counters and row.cpu:
        # Google Benchmark's rates are per second of CPU time.
        items = [r * c for r, c in zip(row.counters["items_per_second"], row.cpu)]
        return "items", round(statistics.median(items))
    return None


def series_of(rows, kind):
    """Rows of one subject and variant that differ in their work: the
    arguments that change the work are the series' axis, the others tell the
    series apart. {label: [(work, median ms)]}, only with two or more works."""
    groups = {}
    for r in rows:
        w = work_of(r)
        if w and w[0] == kind and r.times:
            groups.setdefault((r.program, r.subject, r.variant), []).append((r, w[1]))
    series = {}
    for (program, subject, variant), members in groups.items():
        args = [tuple(m[0].args.split("/")[1:]) for m in members]
        width = max(len(a) for a in args)
        axes = set()
        for p in range(width):
            for (a, (_, wa)), (b, (_, wb)) in ((x, y) for x in zip(args, members)
                                               for y in zip(args, members)):
                if (len(a) == len(b) == width and a[p] != b[p] and wa != wb and
                        all(a[q] == b[q] for q in range(width) if q != p)):
                    axes.add(p)
        for a, (r, work) in zip(args, members):
            key = "/".join("*" if p in axes else v for p, v in enumerate(a))
            name = f"{subject} {variant}" + (f"/{key}" if key else "")
            series.setdefault(name, []).append((work, r.median))
    return {k: sorted(v) for k, v in series.items() if len({p[0] for p in v}) >= 2}


def affine_fit(points):
    """t = a + b w fitted by least squares of the relative deviations (so a
    small work counts as much as a large one); (a, b, largest deviation of
    a point from the line relative to its time)."""
    ws = [p[0] for p in points]
    ts = [p[1] for p in points]
    k = [1.0 / (t * t) for t in ts]  # weights
    s, sw, st = sum(k), sum(q * w for q, w in zip(k, ws)), sum(q * t for q, t in zip(k, ts))
    sww = sum(q * w * w for q, w in zip(k, ws))
    swt = sum(q * w * t for q, w, t in zip(k, ws, ts))
    det = s * sww - sw * sw
    b = (s * swt - sw * st) / det if det else 0.0
    a = (st - b * sw) / s
    worst = max(abs(a + b * w - t) / t for w, t in zip(ws, ts))
    return a, b, worst


def growth(rows):
    """Per series: the log-log slope of time against work (1: proportional)
    and a straight-line fit t = a + b w (linear when every point lies within
    10 % of the line and b is not negative)."""
    lines = []
    for kind in ("triangles", "items"):
        for name, points in sorted(series_of(rows, kind).items()):
            xs = [math.log(p[0]) for p in points]
            ys = [math.log(p[1]) for p in points]
            mx, my = statistics.mean(xs), statistics.mean(ys)
            slope = (sum((x - mx) * (y - my) for x, y in zip(xs, ys)) /
                     sum((x - mx) ** 2 for x in xs))
            a, b, worst = affine_fit(points)
            linear = worst <= 0.10 and b >= 0
            verdict = ("linear" if linear else
                       "sub-linear" if slope < 0.9 else "super-linear" if slope > 1.1
                       else "not linear")
            lines.append(f"| {name} | {kind} | {points[0][0]:.0f}–{points[-1][0]:.0f} | "
                         f"{slope:.2f} | {fmt_ms(a)} + {fmt_per_unit(b)} × {kind[:-1]} | "
                         f"{worst * 100:.0f} % | {verdict} |")
    return lines


def label(row):
    return f"{row.subject} {row.variant}{row.args}"


def write_plot(out, pairs, rows):
    data = os.path.join(out, "plot")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "ratios.dat"), "w") as f:
        for row, twin, ratios in pairs:
            med = row.median / twin.median
            lo, hi = (min(ratios), max(ratios)) if ratios else (med, med)
            f.write(f'"{label(row)} / {twin.variant}" {med:.6g} {lo:.6g} {hi:.6g}\n')
    kind = "triangles" if any("triangles" in r.counters for r in rows) else "items"
    series = series_of(rows, kind)
    files = []
    for i, (name, points) in enumerate(sorted(series.items())):
        path = os.path.join(data, f"series{i}.dat")
        with open(path, "w") as f:
            for x, y in points:
                f.write(f"{x:.6g} {y:.6g}\n")
        files.append((path, name))

    # A run of a few programs may have no twins, or no series: each panel
    # only when it has points (gnuplot refuses an empty range).
    panels = (1 if pairs else 0) + (1 if files else 0)
    if panels == 0:
        return
    values = [v for row, twin, ratios in pairs for v in ratios + [row.median / twin.median]]
    low, high = (min(values + [1.0]) / 1.5, max(values + [1.0]) * 1.5) if values else (0.5, 2)
    script = [
        f"set terminal pngcairo noenhanced size {max(1400, 45 * len(pairs))},{520 * panels} "
        "font ',10'",
        f"set output '{os.path.join(out, 'report.png')}'",
        f"set multiplot layout {panels},1",
    ]
    if pairs:
        script += [
            "set title 'Driver (or library) time over its bare or plain twin: median, range of paired repetitions'",
            "set logscale y", "set grid ytics", "set ylabel 'ratio'",
            "set ytics (" + (", ".join(str(t) for t in RATIO_TICS_WIDE) if high / low > 8 else
                              ", ".join(str(t) for t in RATIO_TICS_NARROW)) + ")",
            "set xtics rotate by -35 left", "set bmargin 12", "set key off",
            f"n = {len(pairs)}", "set xrange [-0.5:n-0.5]", f"set yrange [{low:.4g}:{high:.4g}]",
            f"plot '{os.path.join(data, 'ratios.dat')}' using 0:2:3:4:xtic(1) with yerrorbars pt 7 ps 1.2,"
            " 1 with lines lt 0 lw 2",
        ]
    if files:
        what = ("time per frame against triangles" if kind == "triangles"
                else "time per iteration against work (items: texels, pixels, points)")
        script += [
            "set title '" + what + ", medians'", "unset xtics", "set xtics",
            "set xrange [*:*]", "set yrange [*:*]", "set ytics auto", "set logscale xy", "set bmargin 4",
            f"set xlabel '{kind} per iteration'", "set ylabel 'ms'", "set key left top",
            "plot " + ", ".join(f"'{p}' using 1:2 with linespoints title '{n}'" for p, n in files),
        ]
    script.append("unset multiplot")
    with open(os.path.join(data, "report.gp"), "w") as f:
        f.write("\n".join(script) + "\n")
    subprocess.run(["gnuplot", os.path.join(data, "report.gp")], check=True)


def report(args):
    rows, context, run_info = load(os.path.join(args.out, "json"))
    if not rows:
        # A run of the load rows alone (--programs '_load$').
        load_md = bench_load.load_lines(args.out)
        if not load_md:
            sys.exit("bench_report: no results to report")
        with open(os.path.join(args.out, "report.md"), "w") as f:
            f.write("\n".join(["# Benchmark report"] + load_md + [""]))
        print(f"bench: wrote {os.path.join(args.out, 'report.md')}")
        return
    rows.sort(key=lambda r: (r.program, r.subject, r.variant not in BASELINES, r.variant, r.args))
    pairs, alone = [], []
    for r in rows:
        if r.variant in BASELINES:
            continue
        twin = baseline_of(r, rows)
        if twin is not None and r.times:
            pairs.append((r, twin, paired_ratios(r, twin)))
        else:
            alone.append(r)

    md = ["# Benchmark report", ""]
    md.append(f"Run {context.get('date', '?')} on {context.get('host_name', '?')}: "
              f"{context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz, "
              f"Google Benchmark library built as {context.get('library_build_type', '?')}; "
              f"{run_info.get('repetitions', '?')} repetitions of each row, "
              f"interleaved at random with its twin, one process per subject.")
    load_avg = context.get("load_avg") or []
    if load_avg or run_info.get("load_after"):
        before = ", ".join(f"{v:.1f}" for v in load_avg) or "?"
        after = ", ".join(f"{v:.1f}" for v in run_info.get("load_after", [])) or "?"
        md.append("")
        md.append(f"Load average at the first program: {before}; at the end: {after}. The "
                  "machine is shared, so single times are noisy; the ratio of medians and the "
                  "range of the ratios of repetitions run side by side are the figures to read.")
    md += ["", "## Ratios", "",
           "Time is the median real time of one iteration; spread is the lowest and highest "
           "repetition against that median. Ratio is the row's median over its twin's; range "
           "is the lowest and highest ratio of repetitions with the same index.", "",
           "| Row | Time | Spread | Twin | Twin time | Ratio | Range |",
           "|---|---:|---:|---|---:|---:|---:|"]
    for r, twin, ratios in pairs:
        rng = f"{min(ratios):.3f}–{max(ratios):.3f}" if ratios else "—"
        md.append(f"| {r.program} {label(r)} | {fmt_ms(r.median)} | {fmt_spread(r)} | "
                  f"{twin.variant}{twin.args} | {fmt_ms(twin.median)} | "
                  f"**{r.median / twin.median:.3f}** | {rng} |")
    baselines = [r for r in rows if r.variant in BASELINES]
    md += ["", "## Twins", "", "| Row | Time | Spread |", "|---|---:|---:|"]
    md += [f"| {r.program} {label(r)} | {fmt_ms(r.median)} | {fmt_spread(r)} |"
           for r in baselines]
    if alone:
        md += ["", "## Rows without a twin", "", "| Row | Time | Spread | Note |",
               "|---|---:|---:|---|"]
        md += [f"| {r.program} {label(r)} | {fmt_ms(r.median)} | {fmt_spread(r)} | "
               f"{r.error or ''} |" for r in alone]
    goal_lines = []
    for subject, variant, pattern, limit, text in GOALS:
        for r, twin, ratios in pairs:
            if r.subject == subject and r.variant == variant and re.fullmatch(pattern, r.args):
                ratio = r.median / twin.median
                goal_lines.append(f"| {label(r)} | ≤ {limit:g}: {text} | {ratio:.3f} | "
                                  f"{'met' if ratio <= limit else 'not met'} |")
    if goal_lines:
        md += ["", "## Goals", "", "| Row | Goal | Ratio | |", "|---|---|---:|---|"] + goal_lines
    index = {(r.subject, r.variant, r.args): r for r in rows if r.times}
    speed_lines = []
    for subject, fast, slow, pattern, limit, text in SPEEDUPS:
        for r in rows:
            if r.subject == subject and r.variant == fast and r.times and re.fullmatch(pattern, r.args):
                twin = index.get((subject, slow, r.args))
                if twin is None:
                    continue
                speedup = twin.median / r.median
                paired = [1 / x for x in paired_ratios(r, twin)]
                rng = f"{min(paired):.2f}–{max(paired):.2f}" if paired else "—"
                speed_lines.append(f"| {label(r)} | {fmt_ms(r.median)} | {slow} {fmt_ms(twin.median)} | "
                                   f"≥ {limit:g}: {text} | **{speedup:.2f}** | {rng} | "
                                   f"{'met' if speedup >= limit else 'not met'} |")
    if speed_lines:
        md += ["", "## Speed-ups", "",
               "The slower row's median over the faster row's (range: of repetitions with the "
               "same index).", "",
               "| Row | Time | Against | Goal | Speed-up | Range | |",
               "|---|---:|---:|---|---:|---:|---|"] + speed_lines
    share_lines = []
    for (ps, pv), (ws, wv), limit, text in SHARES:
        for whole in rows:
            if whole.subject == ws and whole.variant == wv and whole.times:
                part = index.get((ps, pv, whole.args))
                if part is None:
                    continue
                share = part.median / whole.median
                share_lines.append(f"| {ps} {pv}{whole.args} over {label(whole)} | "
                                   f"{fmt_ms(part.median)} / {fmt_ms(whole.median)} | "
                                   f"< {limit * 100:g} %: {text} | **{share * 100:.1f} %** | "
                                   f"{'met' if share < limit else 'not met'} |")
    if share_lines:
        md += ["", "## Shares", "", "| Part over whole | Times | Goal | Share | |",
               "|---|---:|---|---:|---|"] + share_lines
    md += ["", "## Growth", ""]
    lines = growth(rows)
    if lines:
        md += ["Per series of rows that differ in their work per iteration (triangles, else "
               "the items a row counts: texels, pixels, points, ranges, lights): the slope of "
               "log time against log work (1: time proportional to work) and the straight "
               "line t = a + b × work fitted to the medians (least squares of the relative "
               "deviations), with the largest deviation of a point from it. Growth is linear when every point lies within 10 % of the line.",
               "", "| Series | Work | From–to | Slope | Line | Deviation | Growth |",
               "|---|---|---:|---:|---|---:|---|"]
        md += lines
    else:
        md.append("No series of rows with different work per iteration.")
    failures = run_info.get("failures") or []
    if failures:
        md += ["", "## Failed", ""] + [f"- {f}" for f in failures]
    md += bench_mesh_cache_report.section(os.path.join(args.out, "json"), args.out)
    md += bench_load.load_lines(args.out)
    md += ["", "![plot](report.png)", ""]
    with open(os.path.join(args.out, "report.md"), "w") as f:
        f.write("\n".join(md))
    write_plot(args.out, pairs, rows)
    print(f"bench: wrote {os.path.join(args.out, 'report.md')} and report.png")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run")
    r.add_argument("--bin", required=True)
    r.add_argument("--out", required=True)
    r.add_argument("--repetitions", type=int, default=10)
    r.add_argument("--min-time", type=float, default=0.3)
    r.add_argument("--programs", default="", help="only the programs whose names match "
                   "(bench_load: the load rows)")
    r.add_argument("--load-rows", default="", help="only the load rows whose names match "
                   "(ply-100k ... ply-16M, obj-1M, obj-4M, window-1M, window-4M)")
    p = sub.add_parser("report")
    p.add_argument("--out", required=True)
    args = parser.parse_args()
    run(args) if args.command == "run" else report(args)


if __name__ == "__main__":
    main()
