#!/usr/bin/env python3
"""Checks on the host that the programs of one build that hold the report archive may use more than
2 GB of address space: the large-address-aware bit (0x0020) of the PE file header's characteristics.
In the 32-bit build (the one that ships) that is 4 GB instead of 2 GB on 64-bit Windows; 64-bit
programs carry the bit by default. Checked: the tool, the benchmark programs and every unit and
end-to-end test program in BIN_FOLDER (they link the archive too, and must have the tool's room).
Usage: pe_header_check.py BIN_FOLDER"""
import glob
import os
import struct
import sys

LARGE_ADDRESS_AWARE = 0x0020
MACHINES = {0x014C: "i386", 0x8664: "AMD64"}
folder = sys.argv[1]
programs = [os.path.join(folder, name) for name in ("VosselPRT.exe", "archive_bench.exe", "deflate_floor.exe")]
programs += sorted(glob.glob(os.path.join(folder, "unit_*.exe")) + glob.glob(os.path.join(folder, "e2e_*.exe")))
failed = 0
machines = set()
for path in programs:
    try:
        with open(path, "rb") as exe:
            data = exe.read(4096)
    except OSError as error:
        print(f"{path}: cannot be read ({error}); build first")
        failed += 1
        continue
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", f"{path}: no PE header"
    machine, characteristics = struct.unpack_from("<H", data, pe + 4)[0], struct.unpack_from("<H", data, pe + 22)[0]
    ok = bool(characteristics & LARGE_ADDRESS_AWARE)
    machines.add(machine)
    print(f"{os.path.basename(path)}: machine {MACHINES.get(machine, hex(machine))}, "
          f"characteristics 0x{characteristics:04x}, large address aware: {ok}")
    failed += not ok
if len(machines) > 1:
    print("FAIL: the programs of one build have different machine types")
    failed += 1
print(f"{len(programs) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
