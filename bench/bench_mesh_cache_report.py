"""The static-mesh cache's part of the benchmark report (rows of
bench_mesh_cache, see bench/README.md): its goals side by side with their
spread over repetitions, and a plot of time per frame against triangles for
each path (report-mesh-cache.png, matplotlib)."""

import glob
import json
import os
import re
import statistics

PROGRAM = "bench_mesh_cache"
# (subject, row variant, twin variant, arguments as a regular expression,
# highest ratio of the row's median over the twin's, what the goal says)
RATIO_GOALS = [
    ("CachedFrame", "Static", "Bare", r"/grid:(708|1000|1415)/width:1", 1.10,
     "static meshes from the cache at 1 x 1, 1M-4M triangles, at most a tenth over a bare VBO"),
    ("CachedFrame", "Cached", "Bare", r"/grid:(708|1000|1415)/width:1", 1.10,
     "hashed every paint at 1 x 1, 1M-4M triangles, at most a tenth over a bare VBO"),
    ("CachedFrame", "Static", "Bare", r"/grid:\d+/width:640", 1.05,
     "static meshes from the cache at 640 x 480 cost what a bare VBO costs"),
    ("CachedFrame", "Cached", "Bare", r"/grid:\d+/width:640", 1.05,
     "hashed every paint at 640 x 480 cost what a bare VBO costs"),
    ("ChangingMesh", "Cached", "Driver", r".*", 1.05,
     "a mesh changing every frame, cache on, costs what the immediate paint costs"),
    ("RecolouredMesh", "Cached", "Driver", r".*", 1.05,
     "a material colour changing every frame, cache on, costs what the immediate paint costs"),
]
# (counter, highest value, what the goal says) of the MeshBuild rows
COUNTER_GOALS = [
    ("peak_over_kept", 1.5, "peak memory while a range's buffers are built, over what is kept"),
]
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
RUN_SUFFIX = re.compile(r"/(?:repeats|min_time|iterations|threads):[^/]+|/real_time")


def load(json_dir):
    """{(subject, variant, args): {"times": {rep: ms}, "counters": {name: [v]}}}
    of this program's rows."""
    rows = {}
    for path in glob.glob(os.path.join(json_dir, PROGRAM + ".*.json")):
        with open(path) as f:
            try:
                data = json.load(f)
            except json.JSONDecodeError:
                continue
        for b in data.get("benchmarks", []):
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            m = re.match(r"^BM_([A-Za-z0-9]+)_([A-Za-z0-9]+)(/.*)?$", b.get("run_name", b["name"]))
            if not m:
                continue
            key = (m.group(1), m.group(2), RUN_SUFFIX.sub("", m.group(3) or ""))
            row = rows.setdefault(key, {"times": {}, "counters": {}})
            ms = b["real_time"] * TO_MS[b.get("time_unit", "ns")]
            row["times"][b.get("repetition_index", len(row["times"]))] = ms
            for name in ("triangles", "peak_bytes", "kept_bytes", "peak_over_kept"):
                if name in b:
                    row["counters"].setdefault(name, []).append(b[name])
    return rows


def ratio_lines(rows):
    lines = []
    for subject, variant, twin, pattern, limit, text in RATIO_GOALS:
        for (s, v, args), row in sorted(rows.items(), key=lambda kv: triangles_of(kv[1])):
            if s != subject or v != variant or not re.fullmatch(pattern, args):
                continue
            other = rows.get((subject, twin, args))
            if other is None or not other["times"] or not row["times"]:
                continue
            ratio = statistics.median(row["times"].values()) / statistics.median(
                other["times"].values())
            shared = sorted(set(row["times"]) & set(other["times"]))
            paired = [row["times"][i] / other["times"][i] for i in shared]
            spread = f"{min(paired):.3f}–{max(paired):.3f}" if paired else "—"
            lines.append(f"| {subject} {variant}{args} | {twin} | ≤ {limit:g}: {text} | "
                         f"**{ratio:.3f}** | {spread} | {'met' if ratio <= limit else 'not met'} |")
    return lines


def counter_lines(rows):
    lines = []
    for counter, limit, text in COUNTER_GOALS:
        for (s, v, args), row in sorted(rows.items(), key=lambda kv: triangles_of(kv[1])):
            values = row["counters"].get(counter)
            if s != "MeshBuild" or not values:
                continue
            value = statistics.median(values)
            kept = statistics.median(row["counters"].get("kept_bytes", [0])) / 2**20
            peak = statistics.median(row["counters"].get("peak_bytes", [0])) / 2**20
            verdict = ("no measure (nothing kept)" if kept <= 0 else
                       "met" if value <= limit else "not met")
            lines.append(f"| {s} {v}{args} | {peak:.1f} MB / {kept:.1f} MB | ≤ {limit:g}: {text} | "
                         f"**{value:.2f}** | {min(values):.2f}–{max(values):.2f} | {verdict} |")
    return lines


def triangles_of(row):
    values = row["counters"].get("triangles")
    return statistics.median(values) if values else 0


def write_plot(out, rows):
    """Time per frame against triangles, one line per path and view size."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return None
    series = {}
    for (subject, variant, args), row in rows.items():
        if subject not in ("CachedFrame", "ChangingMesh") or not row["times"]:
            continue
        width = re.search(r"/width:(\d+)", args)
        name = f"{subject} {variant}, width {width.group(1) if width else '?'}"
        series.setdefault(name, []).append((triangles_of(row),
                                            statistics.median(row["times"].values())))
    if not series:
        return None
    fig, ax = plt.subplots(figsize=(11, 7))
    for i, (name, points) in enumerate(sorted(series.items())):
        points.sort()
        style = "--" if name.startswith("ChangingMesh") else "-"
        ax.plot([p[0] for p in points], [p[1] for p in points], style, marker="os^v"[i % 4],
                color=plt.cm.tab20(i % 20), label=name)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("triangles per frame")
    ax.set_ylabel("ms per frame (median)")
    ax.set_title("Static-mesh cache: time per frame against triangles")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8)
    path = os.path.join(out, "report-mesh-cache.png")
    fig.savefig(path, dpi=100, bbox_inches="tight")
    plt.close(fig)
    return path


def section(json_dir, out):
    """The report's lines for the mesh cache (none without its rows)."""
    rows = load(json_dir)
    if not rows:
        return []
    md = ["", "## Static-mesh cache", "",
          "Ratio: the row's median over its twin's; spread: the lowest and highest ratio of "
          "repetitions with the same index.", "",
          "| Row | Twin | Goal | Ratio | Spread | |", "|---|---|---|---:|---:|---|"]
    md += ratio_lines(rows)
    builds = counter_lines(rows)
    if builds:
        md += ["", "| Row | Peak / kept | Goal | Ratio | Spread | |",
               "|---|---:|---|---:|---:|---|"] + builds
    plot = write_plot(out, rows)
    md += ["", f"![mesh cache]({os.path.basename(plot)})" if plot else
           "(no plot: python3-matplotlib is not installed)"]
    return md
