#!/bin/sh
# The compile report in a real browser: renders the report of
# examples/demo.hll, opens it in headless Chromium, and checks that the page
# logs nothing to the console, that it has one panel per linear statement and
# three plotted series (position, velocity, acceleration) per axis, that its
# script ran, and that it is well-formed (xmllint). Saves a screenshot.
#
#   tests/report/browser_test.sh BUILD_DIR
#
# Writes BUILD_DIR/report/demo.html, dom.html, console.txt and report.png.
# Needs /usr/bin/chromium and xmllint; exits 0 on success, 1 on a failed
# check, 77 when Chromium is not installed (skipped).
set -eu

build=${1:?usage: browser_test.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$build" && pwd)
out=$build/report
mkdir -p "$out"
chromium=${CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || { echo "browser test: $chromium not installed, skipped"; exit 77; }

fail() { echo "browser test: FAIL: $*" >&2; exit 1; }

# The page, as a user makes it.
page=$out/demo.html
rm -f "$page"
(cd "$root/examples" && "$build/tools/tavo/tavo" report -o "$page" demo.hll) ||
    fail "tavo report failed"
[ -s "$page" ] || fail "no report page"

# What the page must show, from the source: one panel per linear statement,
# three series for each axis of its mask (the first value).
expected=$(sed 's/;.*//' "$root/examples/demo.hll" "$root/examples/axes.inc" |
    awk 'match($0, /(linear|linearmove|linear_move_s)[ \t]*\(/) {
             rest = substr($0, RSTART + RLENGTH); split(rest, v, ","); m = v[1] + 0;
             n = 0; for (b = 0; b < 8; b++) { if (int(m / 2 ^ b) % 2) n++ }
             panels++; axes += n }
         END { printf "%d %d\n", panels, 3 * axes }')
panels=${expected% *}
series=${expected#* }
[ "$panels" -gt 0 ] || fail "no linear statement found in the demo"

# Well-formed as XML; as HTML clean but for the tags xmllint's HTML 4
# parser does not know.
if command -v xmllint >/dev/null; then
    xmllint --noout "$page" || fail "not well-formed XML"
    xmllint --html --noout "$page" 2>&1 | grep 'error\|warning' | grep -v ': Tag [a-z]* invalid' \
        && fail "xmllint --html reports the page" || true
fi

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
set -- --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars \
    --enable-logging=stderr --v=0 --virtual-time-budget=3000
[ "$(id -u)" = 0 ] && set -- "$@" --no-sandbox

timeout 120 "$chromium" "$@" --dump-dom "file://$page" >"$out/dom.html" 2>"$out/console.txt" ||
    fail "chromium --dump-dom failed (see $out/console.txt)"
if grep -q 'CONSOLE' "$out/console.txt"; then
    grep 'CONSOLE' "$out/console.txt" >&2
    fail "the page wrote to the console"
fi
got_panels=$(grep -o '<details class="move"' "$out/dom.html" | wc -l)
got_series=$(grep -o '<path class="series" data-series="[a-z]*"' "$out/dom.html" | wc -l)
[ "$got_panels" -eq "$panels" ] || fail "$got_panels panels, expected $panels"
[ "$got_series" -eq "$series" ] || fail "$got_series plotted series, expected $series"
grep -q '<button type="button">open all panels</button>' "$out/dom.html" ||
    fail "the page's script did not run"

rm -f "$out/report.png"
timeout 120 "$chromium" "$@" --window-size=1200,2400 --screenshot="$out/report.png" \
    "file://$page" >/dev/null 2>&1 || fail "chromium --screenshot failed"
[ "$(wc -c <"$out/report.png")" -gt 10000 ] || fail "the screenshot is empty"
echo "browser test: OK: $got_panels panels, $got_series series, no console output; $out/report.png"
