#!/usr/bin/env python3
"""The clean-up against the collection on a further folder of many small files: the real tool end to
end under Wine ("/flushed /fulldump 0", DeleteLogs=1 with one client log), the collection's time
from the report's manifest, and the clean-up's as the time from the report's arrival at the output
path (polled on the host) to the tool's end. Prints one row: files, collection, clean-up, ratio.
Usage: cleanup_scale.py WORK_FOLDER WORK_FOLDER_AS_WINDOWS_SEES_IT TOOL_AS_WINDOWS_SEES_IT WINE_RUN FILES"""
import json
import os
import subprocess
import sys
import time
import zipfile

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
tmp = os.path.join(work, "tmp")
subprocess.run(["rm", "-rf", tmp], check=True)
os.makedirs(os.path.join(tmp, "logs"))
with open(os.path.join(tmp, "logs", "vossel.log"), "w") as f:
    f.write("a line of the client's log\n")
with open(os.path.join(tmp, "VosselPRT.ini"), "w", newline="") as f:
    f.write(f"[Config]\r\nDeleteLogs=1\r\nVosselLogDirectory={work_win}tmp\\logs\\\r\n"
            f"[AdditionalPrtPaths]\r\nMany={work_win}many-{count}\r\n")
report = os.path.join(work, "many.zip")
if os.path.exists(report):
    os.remove(report)
with open(os.path.join(work, "many.cmd"), "w", newline="") as f:
    f.write(f'@echo off\r\nset TMP={work_win}tmp\\\r\nset TEMP={work_win}tmp\\\r\n'
            f'"{tool_win}" /flushed /fulldump 0 /file "{work_win}many.zip"\r\n')

started = time.monotonic()
child = subprocess.Popen([wine_run, "cmd", "/c", f"{work_win}many.cmd"], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
arrived = None
while child.poll() is None:
    if arrived is None and os.path.exists(report):
        arrived = time.monotonic()
    time.sleep(0.01)
ended = time.monotonic()
if arrived is None:
    sys.exit("no report arrived at the output path")
with zipfile.ZipFile(report) as z:
    manifest = json.loads(z.read("manifest.json"))
collection = next(s["seconds"] for s in manifest["stages"] if s["name"] == "collection")
cleanup = ended - arrived
print(f"clean-up scale: {count} files, whole run {ended - started:.1f} s, collection {collection:.1f} s, "
      f"clean-up {cleanup:.1f} s (clean-up/collection {cleanup / collection:.2f})")
