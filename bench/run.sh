#!/usr/bin/env bash
# Compile-speed benchmark: builds the release preset, then measures tavoc on
# generated sources of 100,000 and 1,000,000 lines in four modes (plain,
# without the macro library, the turbo-safe source without and with /turbo)
# next to cat writing the same output bytes and GNU as on an assembler file
# of as many lines. See side_by_side.py for what each column means.
#
#     bench/run.sh [SIZES...]      (default: 100000 1000000)
#
# Every command runs on one core (BENCH_CPU, or the least busy one) five
# times, round robin over the modes; the median is reported. The targets are
# checked at the end; the script fails only when the build, the generators or
# as fail. Takes about two minutes; the work files go under $TMPDIR (about
# 500 MB at 1,000,000 lines) and are removed at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v as >/dev/null || missing+=(binutils)
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update && apt-get install -y --no-install-recommends "${missing[@]}" || true
fi

cmake --workflow --preset release >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/tavoc-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/side_by_side.py" "$root/build-release/tavoc" "$work" "$@"
