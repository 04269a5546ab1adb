#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target for a bounded time.
#
#     tests/fuzz/run.sh SECONDS [TARGET...]
#
# The targets (all by default): tavoc_fuzz, whole compilations as tavoc runs
# them; tavo_api_fuzz, the compile API from memory and through an overlay
# against the on-disk run; tavo_lsp_fuzz, the language server in-process;
# tavo_fmt_fuzz, the formatter (the download file unchanged, idempotence).
# The compile targets start from the committed seeds, the regression inputs
# and every .hll fixture and example of the repository (gather_corpus.sh), the
# language server from lsp_corpus/; inputs the fuzzer finds are kept in
# build-fuzz/corpus-TARGET between runs. Fails on any crash, timeout, leak,
# out-of-memory or sanitizer report; the failing input is left in
# build-fuzz/artifacts/ (copy it to tests/fuzz/regressions/ once fixed).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:?usage: run.sh SECONDS [TARGET...]}"
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tavoc_fuzz tavo_api_fuzz tavo_lsp_fuzz tavo_fmt_fuzz)
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}" >/dev/null

artifacts="$root/build-fuzz/artifacts"
mkdir -p "$artifacts"
# Absolute paths throughout: the targets work in their own temporary directory.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
for target in "${targets[@]}"; do
    corpus="$root/build-fuzz/corpus-$target"
    mkdir -p "$corpus"
    if [ "$target" = tavo_lsp_fuzz ]; then
        cp "$root"/tests/fuzz/lsp_corpus/* "$corpus/"
    else
        "$root/tests/fuzz/gather_corpus.sh" "$corpus"
    fi
    echo "== $target"
    "$root/build-fuzz/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        "$corpus"
done
