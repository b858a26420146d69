"""The load rows of the report: q5view's time from start to the written PNG
and its peak memory, against f3d on the same generated PLY in the same run,
and the host mesh's bytes per triangle (from bench_import's JSON).

    run_load(args)           measures, keeps OUT/json/load.json
    load_lines(out)
the report's section, as Markdown lines

    f3d is a peer viewer; without it installed the rows say so and show q5view
alone. Each viewer runs pinned to the same two cores, the repetitions of the
two interleaved, so that both see the same machine.
"""

import glob
import json
import os
import shutil
import statistics
import subprocess
import time

import make_ply

SIZES = (1000000, 4000000)
CORES = "2,3"
WIDTH, HEIGHT = 640, 480


def _measure(command):
    """(seconds, peak RSS in MB) of one run, or None when it failed."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - started
#ru_maxrss covers the process and the children it waited for (the
#import child of q5view, f3d's helpers): the largest of them, in kB.
    return (seconds, usage.ru_maxrss / 1024.0) if status == 0 else None


def _viewers(q5view, model, out_dir):
    pin = ["taskset", "-c", CORES] if shutil.which("taskset") else []
    viewers = {"q5view": pin + [q5view, model, "--size", f"{WIDTH}x{HEIGHT}", "--out",
                                os.path.join(out_dir, "load-q5view.png")]}
    if shutil.which("f3d"):
        viewers["f3d"] = pin + ["f3d", model, "--output", os.path.join(out_dir, "load-f3d.png"),
                                "--resolution", f"{WIDTH},{HEIGHT}"]
    return viewers


def run_load(args):
    json_dir = os.path.join(args.out, "json")
    q5view = os.path.join(args.bin, "q5view")
    results = {"f3d": shutil.which("f3d") is not None, "sizes": {}}
    if not os.access(q5view, os.X_OK):
        results["error"] = f"no q5view in {args.bin}"
    else:
        repetitions = max(3, min(args.repetitions, 7))
        for triangles in SIZES:
            model = os.path.join(args.out, f"load-grid-{triangles}.ply")
            make_ply.write_grid(model, triangles)
            viewers = _viewers(q5view, model, args.out)
            runs = {name: [] for name in viewers}
            print(f"bench: load {triangles} triangles", flush=True)
            for _ in range(repetitions):
                for name, command in viewers.items():
                    measured = _measure(command)
                    if measured is not None:
                        runs[name].append(measured)
            results["sizes"][str(triangles)] = runs
            os.remove(model)
    with open(os.path.join(json_dir, "load.json"), "w") as f:
        json.dump(results, f)


def _bytes_per_triangle(json_dir):
    found = {}
    for path in glob.glob(os.path.join(json_dir, "bench_import.*.json")):
        with open(path) as f:
            for b in json.load(f).get("benchmarks", []):
                if "bytes_per_triangle" in b and b.get("run_type") == "iteration":
                    found[(int(b["triangles"]), int(b.get("all_paints", 1)))] = b["bytes_per_triangle"]
    return found


def _median_and_range(values):
    return statistics.median(values), min(values), max(values)


def load_lines(out):
    json_dir = os.path.join(out, "json")
    path = os.path.join(json_dir, "load.json")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        results = json.load(f)
    md = ["", "## Loading a model", "",
          "Time from start to the written PNG (640 × 480) and peak resident memory of a binary "
          "PLY grid, median of the repetitions with their range; both viewers pinned to the "
          "same cores, runs interleaved. Goals: time ≤ 1.0 × f3d's, peak memory ≤ f3d's."]
    if "error" in results:
        return md + ["", results["error"]]
    if not results.get("f3d"):
        md += ["", "f3d is not installed: its rows are left out, q5view's are shown alone."]
    md += ["", "| Triangles | q5view time | f3d time | Ratio | Range | q5view peak | f3d peak | "
           "Memory ratio |", "|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for triangles, runs in sorted(results["sizes"].items(), key=lambda kv: int(kv[0])):
        q5 = runs.get("q5view", [])
        peer = runs.get("f3d", [])
        if not q5:
            md.append(f"| {int(triangles):,} | failed | | | | | | |")
            continue
        qt, qlo, qhi = _median_and_range([t for t, _ in q5])
        qm = statistics.median([m for _, m in q5])
        if peer:
            ft = statistics.median([t for t, _ in peer])
            fm = statistics.median([m for _, m in peer])
            pairs = [a[0] / b[0] for a, b in zip(q5, peer)]
            md.append(f"| {int(triangles):,} | {qt:.2f} s ({qlo:.2f}–{qhi:.2f}) | {ft:.2f} s | "
                      f"**{qt / ft:.2f}** | {min(pairs):.2f}–{max(pairs):.2f} | {qm:.0f} MB | "
                      f"{fm:.0f} MB | **{qm / fm:.2f}** |")
        else:
            md.append(f"| {int(triangles):,} | {qt:.2f} s ({qlo:.2f}–{qhi:.2f}) | — | — | — | "
                      f"{qm:.0f} MB | — | — |")
    per_triangle = _bytes_per_triangle(json_dir)
    if per_triangle:
        md += ["", "Host mesh memory (every array the mesh record points to, by capacity) per "
               "triangle, from `bench_import` (goal ≤ 64 B):", ""]
        kept = {1: "every paint mode's arrays (the window)",
                0: "the solid paint's alone (a frame painted once solid, --out)"}
        md += [f"- {t:,} triangles, {kept[w]}: {b:.1f} B"
               for (t, w), b in sorted(per_triangle.items(), key=lambda kv: (kv[0][0], -kv[0][1]))]
    return md
