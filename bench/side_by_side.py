#!/usr/bin/env python3
"""Compile speed of tavoc side by side with writing the same bytes and with
GNU as on a file of as many lines:

    side_by_side.py TAVOC WORKDIR [SIZES...]    (default sizes: 100000 1000000)

For each size it generates the sources (bench/gen_source.py) and an assembler
file (bench/gen_asm.py) in WORKDIR and measures, five times each, taking the
median:

  plain        the default source (macro library present), no flag
  no-macros    the same source without the library and its calls
  turbo-src    the turbo-safe source without a flag, the baseline of turbo
  turbo        the turbo-safe source with /turbo

cat          `cat NAME.LOD NAME.LST > file` in the same directory, i.e. writing
             the bytes this compile wrote, on the same disk
as           `as -o file.o file.s` on the assembler file of as many lines

It also takes the CPU time (user + system, median of 21 runs) of compiling a
5,000-line program, the size an editor compiles over and over.

Every command runs on one core: BENCH_CPU if set, else the least busy core
over a short sample (a busy neighbour on a shared core would distort the
times). The runs go round robin over the modes, so a slow moment of the
machine spreads over all of them instead of one. Outputs of each run are
removed before the next.
"""

import os
import resource
import time
import statistics
import subprocess
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import measure  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RUNS = 5
SMALL = 5000  # lines of the program an editor compiles over and over
SMALL_RUNS = 21
SOURCES = {"default": [], "no-macros": ["--no-macros"], "turbo-safe": ["--turbo-safe"]}
MODES = [  # name, source, tavoc flags
    ("plain", "default", []),
    ("no-macros", "no-macros", []),
    ("turbo-src", "turbo-safe", []),
    ("turbo", "turbo-safe", ["/turbo"]),
]
OUTPUTS = ("bench.LOD", "bench.LST")


def remove(*paths):
    for p in paths:
        if os.path.exists(p):
            os.remove(p)


def cpu_times():
    """Busy and total jiffies per cpu number from /proc/stat."""
    out = {}
    with open("/proc/stat") as f:
        for line in f:
            name, *fields = line.split()
            if name.startswith("cpu") and name[3:].isdigit():
                v = [int(x) for x in fields]
                idle = v[3] + (v[4] if len(v) > 4 else 0)
                out[int(name[3:])] = (sum(v) - idle, sum(v))
    return out


def quietest_cpu(allowed):
    a = cpu_times()
    time.sleep(0.5)
    b = cpu_times()

    def busy(c):
        if c not in a or c not in b or b[c][1] == a[c][1]:
            return 1.0
        return (b[c][0] - a[c][0]) / (b[c][1] - a[c][1])

    return min(sorted(allowed), key=busy)


def pin_to_one_cpu():
    """Pins this process, and so every command it starts, to one cpu."""
    if not hasattr(os, "sched_setaffinity"):
        return None
    allowed = os.sched_getaffinity(0)
    want = os.environ.get("BENCH_CPU", "")
    cpu = int(want) if want.isdigit() and int(want) in allowed else quietest_cpu(allowed)
    os.sched_setaffinity(0, {cpu})
    return cpu


class Series:
    """The runs of one command: median seconds and peak KiB, last exit code."""

    def __init__(self):
        self.times, self.peaks, self.code = [], [], 0

    def run(self, cwd, cmd, stdout_path=None):
        if stdout_path:
            with open(stdout_path, "wb") as f:
                s, m, self.code = measure(cwd, cmd, stdout=f)
        else:
            s, m, self.code = measure(cwd, cmd)
        self.times.append(s)
        self.peaks.append(m)

    @property
    def seconds(self):
        return statistics.median(self.times)

    @property
    def peak(self):
        return int(statistics.median(self.peaks))


def log_summary(path):
    errors = warnings = "?"
    outcome = "normal end"
    try:
        text = open(path, errors="replace").read()
    except OSError:
        return "?", "?", "no log"
    for line in text.splitlines():
        words = line.split()
        if len(words) == 2 and words[0].isdigit():
            if words[1] == "Errors":
                errors = words[0]
            elif words[1] == "Warnings":
                warnings = words[0]
    if "PROGRAM ABORTED" in text:
        outcome = "aborted"
    if "FATAL ERROR" in text:
        outcome = "fatal error"
    return errors, warnings, outcome


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: side_by_side.py TAVOC WORKDIR [SIZES...]")
    tavoc, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sizes = [int(a) for a in sys.argv[3:]] or [100000, 1000000]
    cpu = pin_to_one_cpu()
    rows = []  # dicts, one per (size, mode)
    asm = {}  # size -> (seconds, peak)
    for n in sizes:
        base = os.path.join(work, str(n))
        for name, flags in SOURCES.items():
            d = os.path.join(base, name)
            os.makedirs(d, exist_ok=True)
            subprocess.run([sys.executable, os.path.join(HERE, "gen_source.py"), str(n), d] + flags, check=True)
        s_file, o_file = os.path.join(base, "bench.s"), os.path.join(base, "bench.o")
        subprocess.run([sys.executable, os.path.join(HERE, "gen_asm.py"), str(n), s_file], check=True)
        assembler = Series()
        compiles = {mode: Series() for mode, _, _ in MODES}
        cats = {mode: Series() for mode, _, _ in MODES}
        outcome = {}
        for _ in range(RUNS):
            remove(o_file)
            assembler.run(base, ["as", "-o", o_file, s_file])
            if assembler.code != 0:
                sys.exit(f"as failed on {s_file}")
            for mode, source, flags in MODES:
                d = os.path.join(base, source)
                outs = [os.path.join(d, o) for o in OUTPUTS]
                one = os.path.join(d, "one.out")
                remove(one, *outs)
                compiles[mode].run(d, [tavoc, "bench.hll"] + flags)
                log = log_summary(os.path.join(d, "WINDOWS.TXT"))
                size = sum(os.path.getsize(p) for p in outs if os.path.exists(p))
                outcome[mode] = log + (size,)
                cats[mode].run(d, ["cat"] + list(OUTPUTS), stdout_path=one)
                remove(one, *outs)
        remove(o_file, s_file)
        asm[n] = (assembler.seconds, assembler.peak)
        for mode, _, _ in MODES:
            errors, warnings, result, size = outcome[mode]
            c = compiles[mode]
            rows.append(dict(n=n, mode=mode, s=c.seconds, peak=c.peak, code=c.code, errors=errors,
                             warnings=warnings, outcome=result, bytes=size, cat=cats[mode].seconds))
        print(f"  measured {n} lines", file=sys.stderr)
    small = small_program_cpu(tavoc, os.path.join(work, str(SMALL)))
    report(rows, asm, sizes, cpu, small)


def small_program_cpu(tavoc, d):
    """Median CPU seconds (user + system) of compiling a SMALL-line program,
    the size an editor compiles over and over."""
    os.makedirs(d, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_source.py"), str(SMALL), d], check=True)
    times = []
    for _ in range(SMALL_RUNS):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run([tavoc, "bench.hll"], cwd=d, stdout=subprocess.DEVNULL, check=False)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        times.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return statistics.median(times)


def report(rows, asm, sizes, cpu, small):
    where = f"on cpu {cpu}" if cpu is not None else "unpinned"
    print(f"median of {RUNS} runs {where}; peak RSS of the compiler process; "
          f"'vs as' = tavoc lines/s / as lines/s\n")
    head = (f"{'lines':>9} {'mode':<10} {'compile s':>9} {'lines/s':>10} {'peak RSS':>10} {'out MB':>7} "
            f"{'cat s':>7} {'comp/cat':>8} {'as s':>7} {'vs as':>6} {'err':>4} {'warn':>4} {'exit':>4}  outcome")
    print(head)
    print("-" * len(head))
    for r in rows:
        a = asm[r["n"]][0]
        print(f"{r['n']:>9} {r['mode']:<10} {r['s']:>9.3f} {r['n'] / r['s']:>10.0f} {r['peak']:>7} KiB "
              f"{r['bytes'] / 1e6:>7.1f} {r['cat']:>7.3f} {r['s'] / r['cat']:>8.1f} {a:>7.3f} {a / r['s']:>6.2f} "
              f"{r['errors']:>4} {r['warnings']:>4} {r['code']:>4}  {r['outcome']}")
    for n in sizes:
        s, m = asm[n]
        print(f"{n:>9} {'as':<10} {s:>9.3f} {n / s:>10.0f} {m:>7} KiB")
    print(f"\n{SMALL}-line program: {small * 1000:.1f} ms of CPU (median of {SMALL_RUNS} runs)")
    if len(sizes) < 2:
        return
    small_n, big = min(sizes), max(sizes)
    by = {(r["n"], r["mode"]): r for r in rows}
    print(f"\nscaling {big} vs {small_n} lines (time ratio; peak memory difference)")
    for mode, _, _ in MODES:
        a, b = by[(small_n, mode)], by[(big, mode)]
        print(f"  {mode:<10} x{b['s'] / a['s']:>6.2f}   {b['peak'] - a['peak']:>+8d} KiB")
    print(f"  {'as':<10} x{asm[big][0] / asm[small_n][0]:>6.2f}   {asm[big][1] - asm[small_n][1]:>+8d} KiB")

    print("\ntargets (plain mode):")

    def check(what, ok, detail):
        print(f"  {what:<60} {'met' if ok else 'missed'} ({detail})")

    if 1000000 in sizes:
        r = by[(1000000, "plain")]
        check("1,000,000 lines within 2 x the time of cat (aim 1.3 x)", r["s"] <= 2 * r["cat"],
              f"{r['s'] / r['cat']:.1f} x")
        a = asm[1000000][0]
        check("1,000,000 lines at least at the line rate of as", r["s"] <= a,
              f"{a / r['s']:.2f} x as's rate")
    if 1000000 in sizes and 100000 in sizes:
        r = by[(1000000, "plain")]["s"] / by[(100000, "plain")]["s"]
        check("1,000,000-line run at most 11 x the 100,000-line run", r <= 11, f"ratio {r:.1f}")
    d = by[(big, "plain")]["peak"] - by[(small_n, "plain")]["peak"]
    check(f"peak memory at {big} lines within 4 MiB of {small_n} lines", abs(d) <= 4096, f"{d:+d} KiB")
    check(f"{SMALL}-line program under 5 ms of CPU", small < 0.005, f"{small * 1000:.1f} ms")


if __name__ == "__main__":
    main()
