#!/usr/bin/env python3
"""Runs a command and prints its wall-clock seconds, the peak resident memory
of the command in KiB and its exit code:  measure.py DIR COMMAND...

The peak memory comes from GNU time (a small C program, so its own memory
before it starts the command is negligible); without it the peak of the
child is taken from getrusage, which includes this interpreter's footprint
copied into the child before it starts the command.
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time"


def measure(cwd, cmd, stdout=None):
    """Runs cmd in cwd; returns (seconds, peak KiB, exit code)."""
    with tempfile.NamedTemporaryFile("r") as out:
        gnu = os.access(GNU_TIME, os.X_OK)
        wrapped = [GNU_TIME, "-f", "%e %M", "-o", out.name] + cmd if gnu else cmd
        start = time.perf_counter()
        code = subprocess.run(wrapped, cwd=cwd, stdout=stdout).returncode
        seconds = time.perf_counter() - start
        text = out.read().strip().splitlines()
    if not gnu or not text:
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss  # KiB on Linux
    else:
        # GNU time puts "Command exited with non-zero status N" first.
        peak = int(text[-1].split()[-1])
    return seconds, peak, code


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: measure.py DIR COMMAND...")
    seconds, peak, code = measure(sys.argv[1], sys.argv[2:])
    print(f"{seconds:.4f} {peak} {code}")


if __name__ == "__main__":
    main()
