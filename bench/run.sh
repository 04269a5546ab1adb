#!/usr/bin/env bash
# Compile-speed benchmark: builds the release preset, then measures tavoc and
# tavo build on generated sources of 5,000, 100,000 and 1,000,000 lines next
# to cat writing the same output bytes (over an old file and into a new one)
# and GNU as on an assembler file of as many lines, unpinned and pinned to
# two cores. See side_by_side.py for what each column means.
#
#     bench/run.sh [SIZES...]      (default: 5000 100000 1000000)
#
# Every command runs five times (BENCH_RUNS) in each placement, interleaved;
# medians are reported, of the per-repetition ratios for the ratios. The
# targets are checked at the end; the script fails only when the build, the
# generators, cat or as fail. Takes about three minutes; the work files go
# under $TMPDIR (about 1 GB at 1,000,000 lines) and are removed at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v as >/dev/null || missing+=(binutils)
command -v taskset >/dev/null || missing+=(util-linux)
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update && apt-get install -y --no-install-recommends "${missing[@]}" || true
fi

cmake --workflow --preset release >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/tavoc-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/side_by_side.py" "$root/build-release" "$work" "$@"
