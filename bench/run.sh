#!/usr/bin/env bash
# Compile-speed benchmark: builds the release preset, generates sources of
# 10,000, 100,000 and 1,000,000 lines and reports, for each, the compile time,
# the source lines per second and the peak memory of the compiler process.
#
#     bench/run.sh [SIZES...]      (default: 10000 100000 1000000)
#
# Runs on one core (taskset) when available; each size is compiled three
# times and the fastest run is reported. The targets are checked at the end;
# the script fails only when the build or the generator fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ ! -x /usr/bin/time ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update && apt-get install -y --no-install-recommends time || true
fi

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
tavoc="$root/build-release/tavoc"

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)

work="$(mktemp -d "${TMPDIR:-/tmp}/tavoc-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0)

results="$work/results.txt"
: >"$results"
for n in "${sizes[@]}"; do
    dir="$work/$n"
    mkdir -p "$dir"
    python3 "$root/bench/gen_source.py" "$n" "$dir"
    best=""
    for _ in 1 2 3; do
        m=$(python3 "$root/bench/measure.py" "$dir" "${pin[@]}" "$tavoc" bench)
        if [ -z "$best" ] || awk -v a="${m%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
            best="$m"
        fi
    done
    errors=$(sed -n 's/^ *\([0-9]*\) Errors$/\1/p' "$dir/WINDOWS.TXT" | tail -1)
    outcome="normal end"
    grep -q "PROGRAM ABORTED" "$dir/WINDOWS.TXT" && outcome="aborted at the error limit"
    grep -q "FATAL ERROR" "$dir/WINDOWS.TXT" && outcome="fatal error"
    echo "$n $best ${errors:-?} $outcome" >>"$results"
done

python3 - "$results" <<'PY'
import sys
rows = {}
print(f"{'lines':>10} {'seconds':>9} {'lines/s':>12} {'peak KiB':>9} {'errors':>7} {'exit':>5}  outcome")
for line in open(sys.argv[1]):
    n, s, peak, code, errors, outcome = line.split(maxsplit=5)
    n, s, peak = int(n), float(s), int(peak)
    rows[n] = (s, peak)
    print(f"{n:>10} {s:>9.3f} {n / s:>12.0f} {peak:>9} {errors:>7} {code:>5}  {outcome.strip()}")
print("\ntargets:")
def check(what, ok, detail):
    print(f"  {what:<60} {'met' if ok else 'missed'} ({detail})")
if 1000000 in rows:
    s = rows[1000000][0]
    check("at least 2,000,000 lines/s at 1,000,000 lines", 1e6 / s >= 2e6, f"{1e6 / s:.0f} lines/s")
if 1000000 in rows and 100000 in rows:
    r = rows[1000000][0] / rows[100000][0]
    check("1,000,000-line run at most 11 x the 100,000-line run", r <= 11, f"ratio {r:.1f}")
if 1000000 in rows and 10000 in rows:
    d = rows[1000000][1] - rows[10000][1]
    check("peak memory at 1,000,000 lines within 2 MiB of 10,000 lines", d <= 2048, f"{d:+d} KiB")
PY
