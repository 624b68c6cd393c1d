#!/usr/bin/env python3
"""Times two builds of the tool against each other on the same material, alternating, so that the
machine's load falls on both alike: each round runs "/?" (the start alone) and one report of each
build, the order of the two builds swapped every round. Prints each build's median and range, the
ratio of the medians (second build over first) with the range of the per-round ratios, and where a
report's time went by stage (medians of run_timeline's rows).
Usage: compare_builds.py WORK WORK_WIN MATERIAL_WIN WINE_RUN ROUNDS NAME=EXE [NAME=EXE]
  WORK, WORK_WIN  a folder the runs may fill, as the host and as Wine see it
  EXE             the build's VosselPRT.exe as the host sees it"""
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_timeline  # noqa: E402

work, work_win, material_win, wine_run, rounds = sys.argv[1:6]
rounds = int(rounds)
builds = [argument.split("=", 1) for argument in sys.argv[6:]]


def windows_path(path):
    return subprocess.run([wine_run, "winepath", "-w", path], capture_output=True, text=True).stdout.strip()


def help_run(exe):
    return run_timeline.run([wine_run, exe, "/?"]).wall


def report_run(name, exe_win):
    settings = f"[Config]\r\nProductMode=bench\r\n[AdditionalPrtPaths]\r\nMaterial={material_win}\r\n"
    batch, report = run_timeline.write_run(work, work_win, exe_win, settings, name)
    timeline = run_timeline.run([wine_run, "cmd", "/c", batch])
    manifest = run_timeline.manifest_of(report)
    if manifest is None:
        sys.exit(f"compare: the {name} build made no readable report")
    return timeline.wall, run_timeline.rows(timeline, manifest), os.path.getsize(report)


windows = {name: windows_path(exe) for name, exe in builds}
# Each build once unmeasured: the first start of a program maps its image cold.
for name, exe in builds:
    help_run(exe)
    report_run(name, windows[name])

helps = {name: [] for name, _ in builds}
walls = {name: [] for name, _ in builds}
stage_rows = {name: [] for name, _ in builds}
sizes = {}
for index in range(rounds):
    order = builds if index % 2 == 0 else builds[::-1]
    for name, exe in order:
        helps[name].append(help_run(exe))
        wall, part_rows, sizes[name] = report_run(name, windows[name])
        walls[name].append(wall)
        stage_rows[name].append(part_rows)
    print(f"compare: round {index + 1} of {rounds}: "
          + ", ".join(f"{name} {walls[name][-1]:.2f} s" for name, _ in builds), flush=True)


def spread(values):
    return f"{statistics.median(values):6.3f} s ({min(values):.3f}-{max(values):.3f})"


print()
print(f"{rounds} rounds, alternating; median (range)")
for name, _ in builds:
    print(f"  {name:12}  /? {spread(helps[name])}   report {spread(walls[name])}   archive {sizes[name]:,} bytes")
if len(builds) == 2:
    (first, _), (second, _) = builds
    for what, values in (("/?", helps), ("report", walls)):
        ratios = [b / a for a, b in zip(values[first], values[second])]
        print(f"  {what:6} {second} / {first}: {statistics.median(values[second]) / statistics.median(values[first]):.3f}"
              f" (per round {min(ratios):.3f}-{max(ratios):.3f})")
print()
print("where a report's time went, seconds (median of the rounds per part):")
columns = []
for name, _ in builds:
    labels = [label for label, _ in stage_rows[name][0]]
    medians = [(label, statistics.median(dict(r).get(label, 0.0) for r in stage_rows[name])) for label in labels]
    columns.append((name, medians, statistics.median(walls[name])))
run_timeline.print_rows(columns, "wall (median)")
