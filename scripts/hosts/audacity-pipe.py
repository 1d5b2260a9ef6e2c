"""Sends commands to Audacity through mod-script-pipe and prints each answer; for scripts/hosts.sh.

usage: audacity-pipe.py COMMAND...   (exits 1 when Audacity answers a command with anything but OK)
"""
import os
import sys

uid = os.getuid()
to_pipe = open(f"/tmp/audacity_script_pipe.to.{uid}", "w")
from_pipe = open(f"/tmp/audacity_script_pipe.from.{uid}", "r")
failed = False
for command in sys.argv[1:]:
    to_pipe.write(command + "\n")
    to_pipe.flush()
    lines = []
    while True:
        line = from_pipe.readline()
        if line == "":
            sys.exit(f"Audacity closed the pipe after: {command}")
        if line == "\n" and lines and lines[-1].startswith("BatchCommand finished:"):
            break
        lines.append(line.rstrip("\n"))
    print("\n".join(lines))
    if not lines[-1].endswith("OK"):
        failed = True
        print(f"failed: {command}", file=sys.stderr)
        break
sys.exit(1 if failed else 0)
