#!/usr/bin/python3
"""Runs a link whose linker names every input it takes (-Wl,--trace) and
writes those names, the link's standard output, to TRACE instead of the
console: link_trace.py TRACE COMMAND...; its exit status is the link's."""
import subprocess
import sys

with open(sys.argv[1] + ".part", "w", encoding="utf-8") as trace:
    status = subprocess.run(sys.argv[2:], stdout=trace, check=False).returncode
if status == 0:
    import os

    os.replace(sys.argv[1] + ".part", sys.argv[1])
sys.exit(status)
