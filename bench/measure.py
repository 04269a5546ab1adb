#!/usr/bin/env python3
"""Runs a command and prints its wall-clock seconds, the peak resident memory
of the command in KiB and its exit code:  measure.py DIR COMMAND...

The peak memory comes from GNU time (`/usr/bin/time -v`, a small C program,
so its own memory before it starts the command is negligible); without it
the peak of the child is taken from getrusage, which includes this
interpreter's footprint copied into the child before it starts the command.
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time"
PEAK_FIELD = "Maximum resident set size (kbytes):"


def measure(cwd, cmd, stdout=None, prefix=()):
    """Runs cmd in cwd, after `prefix` (such as a taskset call, which then
    covers GNU time and the command); returns (seconds, peak KiB, exit code)."""
    with tempfile.NamedTemporaryFile("r") as out:
        gnu = os.access(GNU_TIME, os.X_OK)
        wrapped = list(prefix) + ([GNU_TIME, "-v", "-o", out.name] if gnu else []) + list(cmd)
        start = time.perf_counter()
        # What the command says on stderr (tavo build's notes) is not kept.
        code = subprocess.run(wrapped, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL).returncode
        seconds = time.perf_counter() - start
        text = out.read()
    peak = None
    for line in text.splitlines():
        if line.strip().startswith(PEAK_FIELD):
            peak = int(line.split()[-1])
    if peak is None:
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss  # KiB on Linux
    return seconds, peak, code


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: measure.py DIR COMMAND...")
    seconds, peak, code = measure(sys.argv[1], sys.argv[2:])
    print(f"{seconds:.4f} {peak} {code}")


if __name__ == "__main__":
    main()
