#!/usr/bin/env bash
# Builds the fuzz preset and fuzzes whole compilations, then the formatter,
# each for a bounded time.
#
#     tests/fuzz/run.sh SECONDS
#
# The corpus starts from the committed seeds, the regression inputs and every
# .hll fixture and example of the repository (gather_corpus.sh); inputs the
# fuzzer finds are kept in build-fuzz/corpus between runs. Fails on any crash,
# timeout, leak, out-of-memory or sanitizer report; the failing input is left
# in build-fuzz/artifacts/ (copy it to tests/fuzz/regressions/ once fixed).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:?usage: run.sh SECONDS}"
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target tavoc_fuzz tavo_fmt_fuzz >/dev/null

corpus="$root/build-fuzz/corpus"
artifacts="$root/build-fuzz/artifacts"
mkdir -p "$corpus" "$artifacts"
"$root/tests/fuzz/gather_corpus.sh" "$corpus"

# Absolute paths throughout: the target works in its own temporary directory.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
for target in tavoc_fuzz tavo_fmt_fuzz; do
    "$root/build-fuzz/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus"
done
