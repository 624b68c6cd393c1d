#!/usr/bin/env python3
"""The clean-up against the collection on a further folder of many small files: the real tool end to
end under Wine ("/flushed /fulldump 0", DeleteLogs=1 with one client log), the collection's time
from the report's manifest, and the clean-up's as the time from the report's arrival at the output
path (polled on the host) to the tool's end. Prints one row: files, collection, clean-up, ratio.
Usage: cleanup_scale.py WORK_FOLDER WORK_FOLDER_AS_WINDOWS_SEES_IT TOOL_AS_WINDOWS_SEES_IT WINE_RUN FILES"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_timeline  # noqa: E402

work, work_win, tool_win, wine_run, count = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
material = os.path.join(work, f"many-{count}")
if not os.path.isdir(material) or len(os.listdir(material)) != 100:
    os.makedirs(material, exist_ok=True)
    # A hundred folders of small files, as a client's cache or a profile folder holds them.
    for folder in range(100):
        sub = os.path.join(material, f"f{folder:03d}")
        os.makedirs(sub, exist_ok=True)
        for index in range(count // 100):
            with open(os.path.join(sub, f"item{index:05d}.txt"), "w") as f:
                f.write(f"small file {folder}/{index}\n")
batch, report = run_timeline.write_run(work, work_win, tool_win,
    f"[Config]\r\nDeleteLogs=1\r\nVosselLogDirectory={work_win}tmp\\logs\\\r\n"
    f"[AdditionalPrtPaths]\r\nMany={work_win}many-{count}\r\n", "many")
os.makedirs(os.path.join(work, "tmp", "logs"))
with open(os.path.join(work, "tmp", "logs", "vossel.log"), "w") as f:
    f.write("a line of the client's log\n")

started = time.monotonic()
child = subprocess.Popen([wine_run, "cmd", "/c", batch], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
arrived = None
while child.poll() is None:
    if arrived is None and os.path.exists(report):
        arrived = time.monotonic()
    time.sleep(0.01)
ended = time.monotonic()
if arrived is None:
    sys.exit("no report arrived at the output path")
manifest = run_timeline.manifest_of(report)
collection = next(s["seconds"] for s in manifest["stages"] if s["name"] == "collection")
cleanup = ended - arrived
print(f"clean-up scale: {count} files, whole run {ended - started:.1f} s, collection {collection:.1f} s, "
      f"clean-up {cleanup:.1f} s (clean-up/collection {cleanup / collection:.2f})")
