#!/usr/bin/env python3
"""Where the seconds of one tool run went: the stages its manifest times, and around them what the
host saw of the run (its console lines, stamped as they arrive, and the process's end).

The tool writes a stage line on standard error as each stage starts ("Reading the settings",
"Saving the report", "Cleaning up") and its closing line on standard output. Between the launch and
the first stage line lie Wine's and the tool's own start; the manifest times the stages up to the
collection; the console lines time saving and clean-up, which end after the manifest is written;
what none of these covers is "unaccounted".

As a module: run(command) -> Timeline, rows(timeline, manifest) -> [(label, seconds)].
As a program: run_timeline.py REPORT.zip -- COMMAND... runs the command and prints the rows."""
import json
import os
import subprocess
import sys
import threading
import time
import zipfile
from dataclasses import dataclass, field

FIRST_STAGE = "Reading the settings"
SAVING = "Saving the report"
CLEAN_UP = "Cleaning up"


@dataclass
class Timeline:
    wall: float = 0.0
    # (seconds since the launch, text) of every console line, in the order they arrived.
    lines: list = field(default_factory=list)
    exit_code: int = 0
    # (seconds since the launch, busy jiffies, all jiffies) of the whole machine, every 20 ms.
    load: list = field(default_factory=list)


def _machine_jiffies():
    with open("/proc/stat") as stat:
        values = [int(v) for v in stat.readline().split()[1:]]
    return sum(values) - values[3] - values[4], sum(values)  # less idle and iowait


def run(command, cwd=None):
    """Runs COMMAND with standard output and error merged into one pipe, read as it fills. The wall
    time ends when the command ends: a helper that Wine starts during the run (its desktop process)
    may hold the pipe open for a second longer, which no user waits for."""
    start = time.monotonic()
    child = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
    timeline = Timeline()

    def read():
        pending = b""
        while True:
            chunk = child.stdout.read1(65536)
            now = time.monotonic() - start
            if not chunk:
                break
            pending += chunk.replace(b"\r", b"\n")
            *complete, pending = pending.split(b"\n")
            timeline.lines.extend((now, line.decode("utf-8", "replace").strip()) for line in complete if line.strip())
        if pending.strip():
            timeline.lines.append((time.monotonic() - start, pending.decode("utf-8", "replace").strip()))

    ended = threading.Event()

    def sample():
        while not ended.is_set():
            timeline.load.append((time.monotonic() - start, *_machine_jiffies()))
            ended.wait(0.02)
        timeline.load.append((time.monotonic() - start, *_machine_jiffies()))

    reader = threading.Thread(target=read)
    sampler = threading.Thread(target=sample)
    reader.start()
    sampler.start()
    timeline.exit_code = child.wait()
    timeline.wall = time.monotonic() - start
    ended.set()
    reader.join()
    sampler.join()
    return timeline


def busy_share(timeline, begin, end):
    """How busy the whole machine (every processor) was from begin to end, 0 to 1; None when the
    samples do not cover the span."""
    inside = [sample for sample in timeline.load if begin <= sample[0] <= end]
    if len(inside) < 2 or inside[-1][2] == inside[0][2]:
        return None
    return (inside[-1][1] - inside[0][1]) / (inside[-1][2] - inside[0][2])


def phases(timeline):
    """(label, begin, end) of the spans the console lines mark off."""
    first, saving, clean_up = _first(timeline, FIRST_STAGE), _first(timeline, SAVING), _first(timeline, CLEAN_UP)
    marks = [("start, up to the first stage line", 0.0, first),
             ("settings to the last entry (the collection)", first, saving),
             ("saving and moving the report", saving, clean_up),
             ("clean-up and the process ending", clean_up, timeline.wall)]
    return [(label, begin, end) for label, begin, end in marks if begin is not None and end is not None]


def write_run(work, work_win, tool_win, settings, name):
    """Lays out one run of the tool as the client starts it: the settings file (the [Config] and
    further lines given) in a fresh temporary folder work/tmp, and work/NAME.cmd, which runs the
    tool there with "/flushed /fulldump 0" and its report at work/NAME.zip (any earlier one removed).
    Returns the batch file as Windows sees it and the report's path on the host."""
    tmp = os.path.join(work, "tmp")
    subprocess.run(["rm", "-rf", tmp], check=True)
    os.makedirs(tmp)
    with open(os.path.join(tmp, "VosselPRT.ini"), "w", newline="") as ini:
        ini.write(settings)
    report = os.path.join(work, f"{name}.zip")
    if os.path.exists(report):
        os.remove(report)
    with open(os.path.join(work, f"{name}.cmd"), "w", newline="") as batch:
        batch.write(f"@echo off\r\nset TMP={work_win}tmp\\\r\nset TEMP={work_win}tmp\\\r\n"
                    f"\"{tool_win}\" /flushed /fulldump 0 /file \"{work_win}{name}.zip\"\r\n")
    return f"{work_win}{name}.cmd", report


def manifest_of(report):
    """The report's manifest, or None when it is missing or unreadable (an encrypted report)."""
    try:
        with zipfile.ZipFile(report) as archive:
            return json.loads(archive.read("manifest.json"))
    except (OSError, KeyError, ValueError, zipfile.BadZipFile):
        return None


def _first(timeline, text):
    return next((t for t, line in timeline.lines if line == text), None)


def rows(timeline, manifest):
    """(label, seconds) for every part of the run, "unaccounted" last; the seconds add up to the
    wall time. Parts a run did not reach are left out."""
    result = []
    first = _first(timeline, FIRST_STAGE)
    if first is not None:
        result.append(("start: Wine and the tool, up to its first stage line", first))
    for stage in (manifest or {}).get("stages", []):
        result.append((f"stage: {stage['name']}", float(stage["seconds"])))
    saving, clean_up = _first(timeline, SAVING), _first(timeline, CLEAN_UP)
    closing = timeline.lines[-1][0] if timeline.lines else None
    if saving is not None and clean_up is not None:
        result.append(("saving and moving the report (console lines)", clean_up - saving))
    if clean_up is not None and closing is not None and closing >= clean_up:
        result.append(("clean-up, up to the closing line (console lines)", closing - clean_up))
    if closing is not None:
        result.append(("after the closing line: the process and Wine ending", timeline.wall - closing))
    result.append(("unaccounted", timeline.wall - sum(seconds for _, seconds in result)))
    return result


def print_rows(named_rows, wall_label="wall"):
    """Prints one column per run: named_rows is [(run name, rows, wall)]."""
    labels = []
    for _, part_rows, _ in named_rows:
        labels += [label for label, _ in part_rows if label not in labels and label != "unaccounted"]
    labels.append("unaccounted")
    width = max(len(label) for label in labels + [wall_label])
    print(f"  {'':{width}} " + " ".join(f"{name:>10}" for name, _, _ in named_rows))
    for label in labels:
        cells = []
        for _, part_rows, _ in named_rows:
            value = dict(part_rows).get(label)
            cells.append(f"{value:10.3f}" if value is not None else f"{'-':>10}")
        print(f"  {label:{width}} " + " ".join(cells))
    print(f"  {wall_label:{width}} " + " ".join(f"{wall:10.3f}" for _, _, wall in named_rows))


def print_busy(timeline):
    """How busy the machine's processors were in each span of the run: where they were all busy,
    overlapping more of the run's work cannot make it quicker, only less work can."""
    print("  how busy the machine's processors were (all of them, every process):")
    for label, begin, end in phases(timeline):
        share = busy_share(timeline, begin, end)
        print(f"    {label:45} {end - begin:6.3f} s  " + (f"{share * 100:3.0f} % busy" if share is not None else "-"))
    share = busy_share(timeline, 0.0, timeline.wall)
    if share is not None:
        print(f"    {'the whole run':45} {timeline.wall:6.3f} s  {share * 100:3.0f} % busy")


if __name__ == "__main__":
    report = sys.argv[1]
    command = sys.argv[sys.argv.index("--") + 1:]
    timeline = run(command)
    print_rows([("seconds", rows(timeline, manifest_of(report)), timeline.wall)])
    print_busy(timeline)
