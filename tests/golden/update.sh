#!/usr/bin/env bash
# Rewrites the expectations of the recorded runs (FIXTURE/expected/ below
# tests/golden) from the current build, then shows what changed:
#
#     tests/golden/update.sh [BUILD_DIR]
#
# BUILD_DIR (default: build, the default preset's) is built first. Review
# the diff before committing it: every changed line is a changed output.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build"
TAVOC_UPDATE_GOLDEN=1 "$build/tavoc_tests" \
    --gtest_filter='RecordedOutputs.TavocLeavesTheRecordedFiles' --gtest_brief=1
git -C "$root" status --short -- tests/golden
