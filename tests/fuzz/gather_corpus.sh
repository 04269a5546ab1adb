#!/usr/bin/env bash
# Copies the seed inputs into a fuzz corpus directory:
#
#     tests/fuzz/gather_corpus.sh DIR
#
# the committed seeds and regression inputs, and every .hll source among the
# test fixtures and examples (a plain source is a valid fuzz input). Files are
# named after their content, so repeated runs add nothing twice.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dest="${1:?usage: gather_corpus.sh DIR}"
mkdir -p "$dest"
{
    find "$root/tests/fuzz/corpus" "$root/tests/fuzz/regressions" -type f
    for d in "$root/tests" "$root/examples"; do
        if [ -d "$d" ]; then
            find "$d" -path "$root/tests/fuzz" -prune -o -type f -iname '*.hll' -print
        fi
    done
} | while IFS= read -r f; do
    cp "$f" "$dest/$(sha1sum "$f" | cut -c1-40)"
done
