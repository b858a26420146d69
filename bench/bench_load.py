"""The load rows of the report: q5view against f3d on the same generated
model in the same run, and the host mesh's bytes per triangle (from
bench_import's JSON).

    run_load(args)           measures, keeps OUT/json/load.json
    load_lines(out)          the report's section, as Markdown lines

Rows (ROWS): the time from start to the written PNG of binary PLY grids of
100k to 16M triangles and of OBJ grids of 1M and 4M (faces by v/vt/vn); the
window's start (start to its first frame of the model, then quit) and its
turning (the time of a frame turned by a drag, from runs of TURNS more
frames) at 1M and 4M. Each run's peak resident memory (its own or its
children's, whichever is larger) and the resident memory it holds at its
end (the last sample, every 20 ms) are kept.

f3d is a peer viewer; without it installed the rows say so and show q5view
alone. Both viewers run on the CPUs this process may use (its affinity: set
them with taskset), the repetitions of the two interleaved, so that both see
the same machine.
"""

import glob
import json
import os
import re
import statistics
import subprocess
import threading
import time

import sys

WIDTH, HEIGHT = 640, 480
TURNS = 20  # frames turned after the first in a turning run
# (name, kind, model format, triangles): kind "png" writes one frame,
# "window" opens the window.
ROWS = [("ply-100k", "png", "ply", 100000), ("ply-1M", "png", "ply", 1000000),
        ("ply-4M", "png", "ply", 4000000), ("ply-8M", "png", "ply", 8000000),
        ("ply-16M", "png", "ply", 16000000), ("obj-1M", "png", "obj", 1000000),
        ("obj-4M", "png", "obj", 4000000), ("stl-1M", "png", "stl", 1000000),
        ("dae-1M", "png", "dae", 1000000), ("window-1M", "window", "ply", 1000000),
        ("window-4M", "window", "ply", 4000000)]


def _make_model(path, triangles):
    """The model made by a process of its own: a viewer forked from this
    one would count this process's resident set at the fork (the kernel's
    peak survives exec) in its own peak."""
    maker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_models.py")
    subprocess.run([sys.executable, maker, path, str(triangles)], check=True)


def _cores():
    """The CPUs this process may run on, as taskset takes them."""
    return ",".join(str(c) for c in sorted(os.sched_getaffinity(0)))


def _resident_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def _measure(command):
    """{seconds, peak, held} of one run (memory in MB), or None when it
    failed. `command` is (argv, exit statuses that mean success)."""
    argv, good = command
    started = time.monotonic()
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    held = [0.0]
    done = threading.Event()

    def sample():
        while not done.wait(0.02):
            mb = _resident_mb(process.pid)
            if mb is not None:
                held[0] = mb
    sampler = threading.Thread(target=sample, daemon=True)
    sampler.start()
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - started
    done.set()
    sampler.join()
    process.returncode = os.waitstatus_to_exitcode(status)
    # ru_maxrss covers the process and the children it waited for (the
    # import child of q5view, f3d's helpers): the largest of them, in kB.
    if process.returncode not in good:
        return None
    return {"seconds": seconds, "peak": usage.ru_maxrss / 1024.0, "held": held[0]}


def _f3d_log(path, turns):
    """An interaction log for f3d: a drag of `turns` 2-pixel steps (each a
    frame), then Escape. f3d paints its first frame before it plays the log;
    the played Escape stops it with exit status 1."""
    lines = ["# StreamVersion 1.1"]
    if turns:
        lines.append(f"LeftButtonPressEvent {WIDTH // 2} {HEIGHT // 2} 0 0 0 0 0")
        for k in range(1, turns + 1):
            lines.append(f"MouseMoveEvent {WIDTH // 2 + 2 * k} {HEIGHT // 2} 0 0 0 0 0")
        lines.append(f"LeftButtonReleaseEvent {WIDTH // 2 + 2 * turns} {HEIGHT // 2} 0 0 0 0 0")
    lines.append("KeyPressEvent 0 0 0 27 1 Escape 0")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def _viewers(q5view, kind, model, out_dir, have_f3d):
    """name -> command; a window row has a start and a turning command each."""
    pin = ["taskset", "-c", _cores()]
    if kind == "png":
        viewers = {"q5view": (pin + [q5view, model, "--size", f"{WIDTH}x{HEIGHT}", "--out",
                                     os.path.join(out_dir, "load-q5view.png")], (0,))}
        if have_f3d:
            viewers["f3d"] = (pin + ["f3d", model, "--output",
                                     os.path.join(out_dir, "load-f3d.png"),
                                     "--resolution", f"{WIDTH},{HEIGHT}"], (0,))
        return viewers
    viewers = {}
    for name, frames in (("start", 1), ("turning", 1 + TURNS)):
        viewers[f"q5view {name}"] = (pin + [q5view, model, "--size", f"{WIDTH}x{HEIGHT}",
                                            "--frames", str(frames)], (0,))
        if have_f3d:
            log = os.path.join(out_dir, f"load-f3d-{name}.log")
            _f3d_log(log, frames - 1)
            viewers[f"f3d {name}"] = (pin + ["f3d", model, "--resolution", f"{WIDTH},{HEIGHT}",
                                             "--interaction-test-play", log], (0, 1))
    return viewers


def run_load(args):
    json_dir = os.path.join(args.out, "json")
    q5view = os.path.join(args.bin, "q5view")
    have_f3d = subprocess.run(["sh", "-c", "command -v f3d"], capture_output=True).returncode == 0
    results = {"f3d": have_f3d, "cores": _cores(), "turns": TURNS, "rows": {},
               "load_before": os.getloadavg()}
    selected = getattr(args, "load_rows", None) or "."
    if not os.access(q5view, os.X_OK):
        results["error"] = f"no q5view in {args.bin}"
    else:
        repetitions = max(3, min(args.repetitions, 7))
        for name, kind, form, triangles in ROWS:
            if not re.search(selected, name):
                continue
            model = os.path.join(args.out, f"load-grid-{triangles}.{form}")
            _make_model(model, triangles)
            viewers = _viewers(q5view, kind, model, args.out, have_f3d)
            runs = {viewer: [] for viewer in viewers}
            print(f"bench: load {name}", flush=True)
            for _ in range(repetitions):
                for viewer, command in viewers.items():
                    runs[viewer].append(_measure(command))
            results["rows"][name] = {"kind": kind, "format": form, "triangles": triangles,
                                     "runs": runs}
            os.remove(model)
    results["load_after"] = os.getloadavg()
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


def _spread(values, digits=2):
    """'median (lowest–highest)' of positive values."""
    f = f".{digits}f"
    return f"{statistics.median(values):{f}} ({min(values):{f}}–{max(values):{f}})"


def _ok(runs):
    return [r for r in runs if r is not None]


def _ratio_cells(ours, theirs, key):
    """Ratio of the medians and the range of the paired ratios (runs of the
    same repetition), for `key`."""
    pairs = [a[key] / b[key] for a, b in zip(ours, theirs)
             if a is not None and b is not None and b[key] > 0]
    ours, theirs = _ok(ours), _ok(theirs)
    if not ours or not theirs:
        return "—", "—"
    ratio = statistics.median(r[key] for r in ours) / statistics.median(r[key] for r in theirs)
    return f"**{ratio:.2f}**", (f"{min(pairs):.2f}–{max(pairs):.2f}" if pairs else "—")


def _turn_times(start, turning, turns):
    """Milliseconds a turned frame costs, one a repetition (paired runs)."""
    return [1000.0 * (b["seconds"] - a["seconds"]) / turns
            for a, b in zip(start, turning) if a is not None and b is not None]


def _label(row):
    t = row["triangles"]
    size = f"{t // 1000000}M" if t >= 1000000 else f"{t // 1000}k"
    return f"{row['format'].upper()} {size}"


def _png_lines(rows):
    md = ["", "Time from start to the written PNG (640 × 480) and peak resident memory, "
          "median of the repetitions (lowest–highest); ratios of the medians, with the "
          "range of the paired ratios. Goals: time and peak ≤ 0.8 × f3d's.", "",
          "| Model | q5view time (s) | f3d time (s) | Ratio | Paired | q5view peak (MB) | "
          "f3d peak (MB) | Ratio | Paired |", "|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for row in rows:
        q5 = row["runs"].get("q5view", [])
        peer = row["runs"].get("f3d", [])
        ok, peer_ok = _ok(q5), _ok(peer)
        if not ok:
            md.append(f"| {_label(row)} | failed ({len(q5)} runs) | | | | | | | |")
            continue
        cells = [_spread([r["seconds"] for r in ok])]
        cells.append(_spread([r["seconds"] for r in peer_ok]) if peer_ok else "—")
        cells += _ratio_cells(q5, peer, "seconds")
        cells.append(_spread([r["peak"] for r in ok], 0))
        cells.append(_spread([r["peak"] for r in peer_ok], 0) if peer_ok else "—")
        cells += _ratio_cells(q5, peer, "peak")
        if len(ok) < len(q5):
            cells[0] += f", {len(q5) - len(ok)} failed"
        md.append(f"| {_label(row)} | " + " | ".join(cells) + " |")
    return md


def _window_lines(rows, turns):
    md = ["", f"The window (PLY, 640 × 480): start to its first frame of the model and quit "
          f"(q5view `--frames 1`, f3d with a played Escape), its peak and the resident memory "
          f"held at its end; a turned frame's time from runs of {turns} more frames, each "
          f"turned by a 2-pixel drag. Goals: the start ≤ 0.8 × f3d's, a turned frame ≤ f3d's.",
          "", "| Triangles | q5view start (s) | f3d start (s) | Ratio | Paired | q5view peak / "
          "held (MB) | f3d peak / held (MB) | q5view turned frame (ms) | f3d turned frame (ms) "
          "| Ratio |", "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for row in rows:
        runs = row["runs"]
        q5, peer = runs.get("q5view start", []), runs.get("f3d start", [])
        ok, peer_ok = _ok(q5), _ok(peer)
        if not ok:
            md.append(f"| {_label(row)} | failed | | | | | | | | |")
            continue

        def memory(good):
            if not good:
                return "—"
            return (f"{statistics.median(r['peak'] for r in good):.0f} / "
                    f"{statistics.median(r['held'] for r in good):.0f}")
        cells = [_spread([r["seconds"] for r in ok]),
                 _spread([r["seconds"] for r in peer_ok]) if peer_ok else "—"]
        cells += _ratio_cells(q5, peer, "seconds")
        cells += [memory(ok), memory(peer_ok)]
        ours = _turn_times(q5, runs.get("q5view turning", []), turns)
        theirs = _turn_times(peer, runs.get("f3d turning", []), turns)
        cells.append(_spread(ours, 0) if ours else "—")
        cells.append(_spread(theirs, 0) if theirs else "—")
        cells.append(f"**{statistics.median(ours) / statistics.median(theirs):.2f}**"
                     if ours and theirs else "—")
        md.append(f"| {_label(row)[4:]} | " + " | ".join(cells) + " |")
    return md


def load_lines(out):
    json_dir = os.path.join(out, "json")
    path = os.path.join(json_dir, "load.json")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        results = json.load(f)
    md = ["", "## Loading a model", "",
          f"Both viewers on CPUs {results.get('cores', '?')} (the run's affinity), runs "
          "interleaved; load average "
          + ", ".join(f"{v:.1f}" for v in results.get("load_before", [])) + " before and "
          + ", ".join(f"{v:.1f}" for v in results.get("load_after", [])) + " after."]
    if "error" in results:
        return md + ["", results["error"]]
    if not results.get("f3d"):
        md += ["", "f3d is not installed: its columns are left out, q5view's are shown alone."]
    rows = results.get("rows", {}).values()
    png = [r for r in rows if r["kind"] == "png"]
    window = [r for r in rows if r["kind"] == "window"]
    if png:
        md += _png_lines(png)
    if window:
        md += _window_lines(window, results.get("turns", TURNS))
    per_triangle = _bytes_per_triangle(json_dir)
    if per_triangle:
        md += ["", "Host mesh memory (every array the mesh record points to, by capacity) per "
               "triangle, from `bench_import` (goal ≤ 64 B):", ""]
        kept = {1: "every paint mode's arrays (the window)",
                0: "the solid paint's alone (a frame painted once solid, --out)"}
        md += [f"- {t:,} triangles, {kept[w]}: {b:.1f} B"
               for (t, w), b in sorted(per_triangle.items(), key=lambda kv: (kv[0][0], -kv[0][1]))]
    return md
