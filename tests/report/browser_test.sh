#!/bin/sh
# The compile report in a real browser: renders the report of
# examples/demo.hll, opens it in headless Chromium, and checks that the page
# logs nothing to the console, that it has one panel per linear statement and
# three plotted series (position, velocity, acceleration) per axis, that its
# script ran, and that it is well-formed (xmllint). Saves a screenshot.
# Then page_check.mjs drives Chromium over its DevTools pipe through the
# report of the demo, of a generated 1,000-move program and of a program
# with a desynchronised move (one axis stops before the other): no network
# request, no console output, the values under a real pointer and the
# timeline's joints against the download file's words, size and load time.
# A tavo.toml beside them names the axes and gives their user units; one
# more program, with the travel limits of its own tavo.toml, has three axes
# for the path view's choice of the pair and its box, over 8 moves and over
# 320 (beyond the pairs the page carries). Each pair is also swapped across
# and up.
#
#   tests/report/browser_test.sh BUILD_DIR [SHOTS_DIR]
#
# Writes BUILD_DIR/report/demo.html, dom.html, console.txt and report.png;
# with SHOTS_DIR, screenshots of the views there (docs/ holds them).
# Needs /usr/bin/chromium, node and xmllint; exits 0 on success, 1 on a
# failed check, 77 when Chromium is not installed (skipped).
set -eu

build=${1:?usage: browser_test.sh BUILD_DIR [SHOTS_DIR]}
shots=${2:-}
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

command -v node >/dev/null || { echo "browser test: node not installed, the page checks skipped"; exit 0; }
tavo=$build/tools/tavo/tavo
check() {  # NAME [--shot SELECTOR=FILE]...: NAME.hll in $dir, built and reported
    name=$1
    shift
    (cd "$dir" && "$tavo" build -o "$dir" "$name.hll" >/dev/null 2>&1 &&
        "$tavo" report -o "$dir/$name.html" "$name.hll" >/dev/null 2>&1) ||
        fail "tavo build/report of $name.hll failed"
    lod=$(ls "$dir" | grep -i "^$name\.lod$" | head -n 1)
    node "$root/tests/report/page_check.mjs" "$dir/$name.html" "$dir/$lod" \
        --project "$dir/tavo.toml" "$@" || exit 1
}
dir=$out
cp "$root/examples/demo.hll" "$root/examples/axes.inc" "$out/"
mkdir -p "$out/hll" && cp "$root/examples/hll/system.lib" "$out/hll/"
cat >"$out/tavo.toml" <<'EOF2'
[axis.1]
name = "X"
unit = "mm"
counts_per_unit = 1000.0

[axis.2]
name = "Y"
unit = "mm"
counts_per_unit = 1000.0
EOF2
if [ -n "$shots" ]; then
    mkdir -p "$shots"
    check demo --shot "#tl-2 .tl-views=$shots/report-timeline.png" \
        --shot "#tl-2 .tl-readout=$shots/report-pointer.png"
else
    check demo
fi

# 1,000 moves in one program: rest to 1 count/sample, cruise, back to rest,
# over and over, each move starting where the last one ended.
awk 'BEGIN { print "plc_program:\nend\nmany:"; p = 0
             for (i = 0; i < 1000; i++) { k = i % 3
                 if (k == 0) { printf "  linear(3, %d, 0, %d, 1.0, 1000, 0.0015, %d, 0, %d, 1.0, 1000, 0.0015)\n", p, p + 500, p, p + 500; p += 500 }
                 if (k == 1) { printf "  linear(3, %d, 1.0, %d, 1.0, 0, 0, %d, 1.0, %d, 1.0, 0, 0)\n", p, p + 1000, p, p + 1000; p += 1000 }
                 if (k == 2) { printf "  linear(3, %d, 1.0, %d, 0, 1000, 0.0015, %d, 1.0, %d, 0, 1000, 0.0015)\n", p, p + 500, p, p + 500; p += 500 } }
             print "end" }' >"$out/many.hll"
check many

# Axis 2 reaches its end in half the time of axis 1, then both go on.
cat >"$out/desync.hll" <<'EOF2'
plc_program:
end
desync:
  linear(3, 0, 0, 1000, 1.0, 2000, 0.0008, 0, 0, 500, 1.0, 1000, 0.0015)
  linear(1, 1000, 1.0, 2000, 1.0, 0, 0)
  linear(3, 2000, 1.0, 2500, 0, 1000, 0.0015, 1500, 1.0, 2000, 0, 1000, 0.0015)
end
EOF2
if [ -n "$shots" ]; then
    check desync --shot "#path-1=$shots/report-path.png"
else
    check desync
fi
# The path view marks where axis 2 stops, and the timeline names the finding.
grep -q '>axis 2 (Y) ends</text>' "$out/desync.html" || fail "the path view does not mark where axis 2 ends"
grep -q 'class="warning">check: axis 2 (Y) ends' "$out/desync.html" ||
    fail "the timeline does not list the desync finding"

# A gantry's three axes with their travel: X and Y go round a
# parallelogram, each side from rest to rest, Z rises on the last one; the
# path view's box is the travel, the control chooses the pair.
dir=$out/gantry
mkdir -p "$dir"
cat >"$dir/tavo.toml" <<'EOF2'
[axis.1]
name = "X"
unit = "mm"
counts_per_unit = 100.0
min_position = -500
max_position = 6000

[axis.2]
name = "Y"
unit = "mm"
counts_per_unit = 100.0
min_position = -200
max_position = 3500

[axis.3]
name = "Z"
unit = "mm"
counts_per_unit = 50.0
max_position = 1200
EOF2
cat >"$dir/gantry.hll" <<'EOF2'
plc_program:
end
gantry:
  linear(3, 0, 0, 2000, 2, 2000, 0.002, 0, 0, 250, 0.25, 2000, 0.00025)
  linear(3, 2000, 2, 4000, 0, 2000, 0.002, 250, 0.25, 500, 0, 2000, 0.00025)
  linear(3, 4000, 0, 4500, 0.5, 2000, 0.0005, 500, 0, 1750, 1.25, 2000, 0.00125)
  linear(3, 4500, 0.5, 5000, 0, 2000, 0.0005, 1750, 1.25, 3000, 0, 2000, 0.00125)
  linear(3, 5000, 0, 3000, -2, 2000, 0.002, 3000, 0, 2750, -0.25, 2000, 0.00025)
  linear(3, 3000, -2, 1000, 0, 2000, 0.002, 2750, -0.25, 2500, 0, 2000, 0.00025)
  linear(7, 1000, 0, 500, -0.5, 2000, 0.0005, 2500, 0, 1250, -1.25, 2000, 0.00125, 0, 0, 500, 0.5, 2000, 0.0005)
  linear(7, 500, -0.5, 0, 0, 2000, 0.0005, 1250, -1.25, 0, 0, 2000, 0.00125, 500, 0.5, 1000, 0, 2000, 0.0005)
end
EOF2
if [ -n "$shots" ]; then
    check gantry --shot "#tl-1 .path-views=$shots/report-path-limits.png"
else
    check gantry
fi
grep -q '<figcaption>Path of axis 1 (X) across and axis 2 (Y) up' "$dir/gantry.html" ||
    fail "the gantry's path view does not start with X and Y"

# The gantry's three axes over 320 moves, there and back within the travel,
# each leg a move that speeds up and one that comes to rest (the gantry's
# sides, scaled). Beyond 300 moves the page carries the first pair only;
# the control has the script draw the others.
awk 'function half(from, to, v0, v1,  d) { d = to - from; if (d < 0) d = -d
         printf ", %d, %.4f, %d, %.4f, 2000, %.6f", from, v0, to, v1, d / 1000000 }
     function leg(a, b, c, d, e, f) {
         printf "  linear(7"; half(a, (a + b) / 2, 0, (b - a) / 2000); half(c, (c + d) / 2, 0, (d - c) / 2000)
         half(e, (e + f) / 2, 0, (f - e) / 2000); print ")"
         printf "  linear(7"; half((a + b) / 2, b, (b - a) / 2000, 0); half((c + d) / 2, d, (d - c) / 2000, 0)
         half((e + f) / 2, f, (f - e) / 2000, 0); print ")" }
     BEGIN { print "plc_program:\nend\nraster:"
             for (i = 0; i < 40; i++) { leg(0, 5000, 0, 3000, 0, 1000); leg(5000, 0, 3000, 2000, 1000, 0)
                                       leg(0, 4000, 2000, 500, 0, 600); leg(4000, 0, 500, 0, 600, 0) }
             print "end" }' >"$dir/raster.hll"
check raster
grep -q 'the page carries the first two axes only' "$dir/raster.html" ||
    fail "the raster's page does not say which pair it carries"
