#!/usr/bin/env python3
"""Compile speed of tavoc and tavo build side by side with copying the same
bytes and with GNU as on a file of as many lines:

    side_by_side.py BUILD_DIR WORKDIR [SIZES...]   (default: 5000 100000 1000000)

BUILD_DIR holds tavoc and tools/tavo/tavo (the release preset's build-release).
For each size it generates the sources (bench/gen_source.py) and an assembler
file (bench/gen_asm.py) in WORKDIR and measures, in one interleaved run, every
command unpinned and pinned to two cores (`taskset -c 0,1`, BENCH_CPUS to
choose others):

  tavoc        `tavoc bench.hll` over the outputs of the run before, as a
               user compiles again (plain source; the modes below too)
  build        `tavo build bench.hll`, the native front end
  cat          `cat bench.LOD bench.LST > one.out` over the one.out of the
               run before: the bytes the compile wrote, written the way the
               compiler writes them, over an old file on the same disk
  fresh cat    the same into a file that does not exist yet
  as           `as -o bench.o bench.s` on the assembler file of as many lines

and, tavoc only, the modes
  no-macros    the same source without the macro library and its calls
  turbo-src    the turbo-safe source without a flag, the baseline of turbo
  turbo        the turbo-safe source with /turbo

A repetition runs every command once in each placement, the placements in
turn first; one unmeasured round before the first repetition leaves the old
outputs every run writes over. The ratios (time / cat, as's time / the
compiler's time, i.e. its line rate against as's) are taken within each
repetition and placement, and the medians of them are reported, so a slow
moment of a shared machine weighs on both sides of a ratio. Times and peak
RSS (GNU time -v) are medians too.

It also takes the CPU time (user + system, median of 21 runs) of compiling a
5,000-line program, the size an editor compiles over and over.
"""

import os
import resource
import statistics
import subprocess
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import measure  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
SMALL = 5000  # lines of the program an editor compiles over and over
SMALL_RUNS = 21
SOURCES = {"default": [], "no-macros": ["--no-macros"], "turbo-safe": ["--turbo-safe"]}
MODES = [  # name, source, tavoc flags
    ("no-macros", "no-macros", []),
    ("turbo-src", "turbo-safe", []),
    ("turbo", "turbo-safe", ["/turbo"]),
]
OUTPUTS = ("bench.LOD", "bench.LST")
# The compiles, each set against the cat and as of its own repetition.
COMPILERS = ("tavoc", "build") + tuple(m for m, _, _ in MODES)


def remove(*paths):
    for p in paths:
        if os.path.exists(p):
            os.remove(p)


def two_cores():
    """The cpu list for the pinned runs: BENCH_CPUS, else 0,1 (the first two
    cpus this process may use when those are not among them)."""
    want = os.environ.get("BENCH_CPUS", "")
    if want:
        return want
    allowed = sorted(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else [0, 1]
    pick = [0, 1] if {0, 1} <= set(allowed) else allowed[:2]
    return ",".join(str(c) for c in pick)


class Series:
    """Runs of one command in one placement: seconds and peak KiB of each."""

    def __init__(self):
        self.times, self.peaks, self.code = [], [], 0

    def add(self, seconds, peak, code):
        self.times.append(seconds)
        self.peaks.append(peak)
        self.code = code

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


class SizeRun:
    """Everything measured at one size."""

    def __init__(self, tools, base, n, placements):
        self.tools, self.base, self.n = tools, base, n
        self.placements = placements  # name -> command prefix
        self.plain = os.path.join(base, "default")
        self.s_file = os.path.join(base, "bench.s")
        self.o_file = os.path.join(base, "bench.o")
        names = ["tavoc", "build", "cat", "fresh cat", "as"] + [m for m, _, _ in MODES]
        self.series = {p: {c: Series() for c in names} for p in placements}
        self.ratios = {p: {c: {"cat": [], "fresh cat": [], "as": []} for c in COMPILERS}
                       for p in placements}
        self.outcome = {}
        self.bytes = 0

    @staticmethod
    def run(cwd, cmd, prefix, stdout_path=None):
        if stdout_path:
            with open(stdout_path, "wb") as f:
                return measure(cwd, cmd, stdout=f, prefix=prefix)
        return measure(cwd, cmd, prefix=prefix)

    def one_round(self, placement, keep):
        prefix = self.placements[placement]
        tavoc, tavo = self.tools
        got = {}

        def take(name, result):
            got[name] = result
            if keep:
                self.series[placement][name].add(*result)
            if result[2] != 0 and name in ("as", "cat", "fresh cat", "build"):
                sys.exit(f"{name} failed at {self.n} lines")

        take("tavoc", self.run(self.plain, [tavoc, "bench.hll"], prefix))
        self.outcome["tavoc"] = log_summary(os.path.join(self.plain, "WINDOWS.TXT"))
        self.bytes = sum(os.path.getsize(os.path.join(self.plain, o)) for o in OUTPUTS
                         if os.path.exists(os.path.join(self.plain, o)))
        one = os.path.join(self.plain, "one.out")
        take("cat", self.run(self.plain, ["cat", *OUTPUTS], prefix, stdout_path=one))
        fresh = os.path.join(self.plain, "fresh.out")
        remove(fresh)
        take("fresh cat", self.run(self.plain, ["cat", *OUTPUTS], prefix,
                                   stdout_path=fresh))
        remove(fresh)
        take("build", self.run(self.plain, [tavo, "build", "bench.hll"], prefix))
        remove(self.o_file)
        take("as", self.run(self.base, ["as", "-o", self.o_file, self.s_file], prefix))
        for mode, source, flags in MODES:
            d = os.path.join(self.base, source)
            take(mode, self.run(d, [tavoc, "bench.hll"] + flags, prefix))
            self.outcome[mode] = log_summary(os.path.join(d, "WINDOWS.TXT"))
        if keep:
            for c in COMPILERS:
                r = self.ratios[placement][c]
                r["cat"].append(got[c][0] / got["cat"][0])
                r["fresh cat"].append(got[c][0] / got["fresh cat"][0])
                r["as"].append(got["as"][0] / got[c][0])

    def clean(self):
        remove(self.o_file, self.s_file, os.path.join(self.plain, "one.out"))
        for source in SOURCES:
            d = os.path.join(self.base, source)
            remove(*(os.path.join(d, o) for o in OUTPUTS))


def prepare(base, n):
    for name, flags in SOURCES.items():
        d = os.path.join(base, name)
        os.makedirs(d, exist_ok=True)
        subprocess.run([sys.executable, os.path.join(HERE, "gen_source.py"), str(n), d] + flags,
                       check=True)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_asm.py"), str(n),
                    os.path.join(base, "bench.s")], check=True)


def small_program_cpu(tavoc, d):
    """Median CPU seconds (user + system) of compiling a SMALL-line program."""
    os.makedirs(d, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_source.py"), str(SMALL), d], check=True)
    times = []
    for _ in range(SMALL_RUNS):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run([tavoc, "bench.hll"], cwd=d, stdout=subprocess.DEVNULL, check=False)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        times.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return statistics.median(times)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: side_by_side.py BUILD_DIR WORKDIR [SIZES...]")
    build, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    tools = (os.path.join(build, "tavoc"), os.path.join(build, "tools", "tavo", "tavo"))
    sizes = [int(a) for a in sys.argv[3:]] or [SMALL, 100000, 1000000]
    cores = two_cores()
    placements = {"unpinned": [], f"pinned to cpus {cores}": ["taskset", "-c", cores]}
    order = list(placements)
    runs = []
    for n in sizes:
        base = os.path.join(work, str(n))
        prepare(base, n)
        run = SizeRun(tools, base, n, placements)
        for p in order:
            run.one_round(p, keep=False)
        for rep in range(RUNS):
            # The placements take turns at going first.
            for p in order[rep % 2:] + order[:rep % 2]:
                run.one_round(p, keep=True)
        run.clean()
        runs.append(run)
        print(f"  measured {n} lines", file=sys.stderr)
    small = small_program_cpu(tools[0], os.path.join(work, f"small-{SMALL}"))
    for p in order:
        report(runs, p)
    summary(runs, order, small)


def report(runs, placement):
    print(f"\n{placement}: medians of {RUNS} repetitions; ratios are medians of the "
          f"per-repetition ratios\n")
    print("| lines | command | s | lines/s | peak RSS | × cat | × fresh cat | rate × as |")
    print("|---:|---|---:|---:|---:|---:|---:|---:|")
    for run in runs:
        s = run.series[placement]
        for c in ["tavoc", "build", "cat", "fresh cat", "as"] + [m for m, _, _ in MODES]:
            x = s[c]
            cells = [f"{run.n:,}", c, f"{x.seconds:.3f}",
                     f"{run.n / x.seconds:,.0f}" if c not in ("cat", "fresh cat") else "",
                     f"{x.peak:,} KiB"]
            if c in COMPILERS:
                r = run.ratios[placement][c]
                cells += [f"{statistics.median(r['cat']):.2f}",
                          f"{statistics.median(r['fresh cat']):.2f}",
                          f"{statistics.median(r['as']):.2f}"]
            else:
                cells += ["", "", "1.00" if c == "as" else ""]
            print("| " + " | ".join(cells) + " |")
        mb = run.bytes / 1e6
        errors, warnings, outcome = run.outcome.get("tavoc", ("?", "?", "?"))
        print(f"|  | ({mb:.1f} MB of outputs; tavoc: {errors} errors, {warnings} warnings, "
              f"{outcome}) |  |  |  |  |  |  |")


def summary(runs, order, small):
    print(f"\n{SMALL}-line program: {small * 1000:.1f} ms of CPU (median of {SMALL_RUNS} runs)")
    by = {r.n: r for r in runs}
    unpinned, pinned = order

    def check(what, ok, detail):
        print(f"  {what:<66} {'met' if ok else 'missed'} ({detail})")

    print("\ntargets:")
    if 1000000 in by:
        r = by[1000000]
        for p, floor, rate in ((unpinned, 1.3, 1.5), (pinned, 2.0, 1.0)):
            cat = statistics.median(r.ratios[p]["tavoc"]["cat"])
            vs_as = statistics.median(r.ratios[p]["tavoc"]["as"])
            check(f"1,000,000 lines {p}: within {floor} x cat", cat <= floor, f"{cat:.2f} x")
            check(f"1,000,000 lines {p}: at least {rate} x as's line rate", vs_as >= rate,
                  f"{vs_as:.2f} x")
    if 1000000 in by and 100000 in by:
        for c in COMPILERS:
            big, mid = by[1000000].series[unpinned][c], by[100000].series[unpinned][c]
            ratio = big.seconds / mid.seconds
            check(f"{c}: 1,000,000-line run at most 11 x the 100,000-line run", ratio <= 11,
                  f"ratio {ratio:.1f}")
            d = big.peak - mid.peak
            check(f"{c}: peak memory at 1,000,000 lines within 4 MiB of 100,000", abs(d) <= 4096,
                  f"{d:+d} KiB")
    check(f"{SMALL}-line program within 5 ms of CPU", small <= 0.005, f"{small * 1000:.1f} ms")


if __name__ == "__main__":
    main()
