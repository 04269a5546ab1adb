#!/bin/sh
# The SARIF that `tavo check --format=sarif` writes, through Microsoft's SARIF
# validator (@microsoft/sarif-multitool from npm, as .ci/run installs it):
# a program with a finding of every rule and compiler errors and warnings
# must validate without a single result.
#
#   tests/checks/sarif_test.sh BUILD_DIR
#
# The validator is SARIF_MULTITOOL, or the one .ci/run installs under
# .ci/sarif; exits 77 (skipped) when there is none.
set -eu

build=${1:?usage: sarif_test.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$build" && pwd)
tool=${SARIF_MULTITOOL:-$root/.ci/sarif/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool}
[ -x "$tool" ] || { echo "sarif test: $tool not installed, skipped"; exit 77; }

# The validator is a .NET program: it needs no ICU for what it does here.
export DOTNET_SYSTEM_GLOBALIZATION_INVARIANT=1

fail() { echo "sarif test: FAIL: $*" >&2; exit 1; }

out=$build/sarif
rm -rf "$out"
mkdir -p "$out"
cat > "$out/prog.hll" <<'HLL'
m:
    linear(3, 0, 0, 10000, 1.0, 20000, 0.0001, 0, 0, 5000, 1.0, 20000, 0.0001)
    linear(3, 10000, 1.0, 20000, 1.0, 0, 0, 6000, 1.0, 16000, 1.0, 0, 0)
    linear(1, 30000, 0, 20000, 0.5, 0, 0.0001)
    var122 = 7
    var9 = var1 * var2 + var3
    var10 = var122
    while (var5 == 0)
    wend
    linear(1, 0, 0, 500, 1.0, 1010, 0.0015)
end
    var3 = 4
s:
    ret()
end
plc_program:
    run_m_program(m)
end_program
l:
    bogus(1)
end
HLL
(cd "$out" && "$build/tools/tavo/tavo" check prog.hll --format=sarif > prog.sarif) && fail "expected exit status 1"
[ -s "$out/prog.sarif" ] || fail "no SARIF written"
for rule in axis-desync path-deviation move-discontinuity end-velocity-reversed \
    clobbered-temporary unreachable-code unused-subroutine unused-label invariant-loop \
    plc-end-program error-16 warning-8; do
    grep -q "\"ruleId\": \"$rule\"" "$out/prog.sarif" || fail "no result of $rule"
done
"$tool" validate "$out/prog.sarif" -o "$out/validation.sarif" > "$out/validation.txt" 2>&1 ||
    { cat "$out/validation.txt"; fail "the validator failed"; }
# The validator's own log: no result at all (errors, warnings or notes).
python3 - "$out/validation.sarif" <<'PY' || { cat "$out/validation.txt"; fail "the SARIF has findings"; }
import json, sys
results = json.load(open(sys.argv[1]))["runs"][0].get("results", [])
for r in results:
    print(r.get("level"), r.get("ruleId"), r.get("message"))
sys.exit(1 if results else 0)
PY
echo "sarif test: ok"
