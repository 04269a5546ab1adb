#!/usr/bin/env bash
# Speed of tavo fmt (bench/fmt_bench.cpp) on a generated source of 100,000
# lines, as generated (already in the layout) and with its indentation and
# the blanks after its commas taken out (every line to change). The source
# compiles to its end in plain and turbo mode, so those are checked as whole
# files; without the macro library its macro calls reach the error limit,
# so that mode is checked line by line.
#
#     bench/fmt.sh [LINES] [THREADS]
#
# THREADS limits the processors the check may use (taskset); default all.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lines="${1:-100000}"
threads="${2:-}"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target tavo_fmt_bench >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/tavo-fmt-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/gen_source.py" "$lines" "$work" --turbo-safe >/dev/null
python3 - "$work/bench.hll" "$work/messy.hll" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="latin-1").read()
out = []
for line in text.split("\n"):
    out.append(re.sub(r", ", ",", line.lstrip(" ")))
open(sys.argv[2], "w", encoding="latin-1").write("\n".join(out))
PY
run=("$root/build-release/tavo_fmt_bench")
if [ -n "$threads" ]; then run=(taskset -c "0-$((threads - 1))" "${run[@]}"); fi
cd "$work"
"${run[@]}" bench.hll
"${run[@]}" messy.hll
