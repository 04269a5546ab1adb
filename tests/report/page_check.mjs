// Drives headless Chromium over its DevTools pipe to check a report page as
// a user meets it: no network request, no console message or script error,
// the values under a real pointer equal to what this script computes itself
// from the download file's record words, the timeline continuous where moves
// follow each other, the path view's points on an independent sampling of
// the records; measures size and load time, and takes screenshots of views.
//
// With --project, the axes of that tavo.toml (read here with a reader of
// its own) must name the charts and the values under the pointer, give
// them in user units beside the counts, and bound the path view as a box.
// The path view's control must show one pair of axes at a time, the first
// two the moves use first.
//
//   node page_check.mjs PAGE.html FILE.LOD [--project tavo.toml] [--shot SELECTOR=FILE.png]...
//
// Prints one line of figures; exits 1 with the reason on a failed check.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const args = process.argv.slice(2);
const page = resolve(args[0]);
const lodFile = args[1];
const shots = [];
let projectFile = null;
for (let i = 2; i < args.length; i++)
    if (args[i] === '--shot') shots.push(args[++i].split('='));
    else if (args[i] === '--project') projectFile = args[++i];

// [axis.N] tables of a project file: name, unit, counts_per_unit, limits.
function projectAxes(file) {
    const axes = {};
    let axis = null;
    for (const raw of readFileSync(file, 'utf8').split('\n')) {
        const line = raw.replace(/#.*/, '').trim();
        const table = /^\[axis\.(\d)\]$/.exec(line);
        if (table) { axis = axes[+table[1]] = {}; continue; }
        if (line.startsWith('[')) { axis = null; continue; }
        const kv = /^(\w+)\s*=\s*(.+)$/.exec(line);
        if (axis && kv) axis[kv[1]] = kv[2].startsWith('"') ? JSON.parse(kv[2]) : Number(kv[2]);
    }
    return axes;
}
const named = projectFile ? projectAxes(projectFile) : {};
const label = (n, cap) => `${cap ? 'Axis' : 'axis'} ${n}${named[n]?.name ? ` (${named[n].name})` : ''}`;
const unitOf = n => (named[n]?.unit && named[n]?.counts_per_unit > 0 ? named[n] : null);

function fail(why) {
    console.error(`page check: FAIL: ${why}`);
    if (typeof browser !== 'undefined') browser.kill();
    process.exit(1);
}

// ------------------------------------------------------------ the records --

// The linear records (word 1 = 186) of the download file in order: their
// axis blocks as arrays of 19 words.
function linearRecords(file) {
    const b = readFileSync(file);
    const out = [];
    for (let at = 50; at + 2 <= b.length;) {
        const opcode = b[at], n = b[at + 1];
        const w = [];
        for (let k = 0; k < n; k++) w.push(b.readUInt16LE(at + 2 + 2 * k));
        at += 2 + 2 * n;
        if (opcode !== 5 || w[0] !== 186) continue;
        const blocks = new Map();
        let k = 2;
        for (let bit = 0; bit < 8; bit++)
            if (w[1] & (1 << bit)) {
                blocks.set(bit + 1, w.slice(k, k + 19));
                k += 19;
            }
        out.push(blocks);
    }
    return out;
}

const pair = (w, k) => (w[k] | (w[k + 1] << 16)) | 0;

// Position (counts), velocity (counts/s), acceleration (counts/s^2) and jerk
// (counts/s^3) of one axis block at `ms` from the start of its move, worked
// from the words: the S-curve passes through the checkpoints Va/Pa, Vb and
// V1, its jerk phases blend the velocity quadratically; the plain block is
// one phase of constant acceleration ending at Vend and P1.
function blockState(w, ms) {
    const S = 5000, V = 65536;  // samples per second, velocity scale
    let tau = ms * 5;
    const phases = [];  // [samples, p0, v0 (words), a0 (words/sample), jerk (words/sample^2)]
    if (w[0] > 0) {
        const ts = w[0], tl = pair(w, 1), apk = pair(w, 3) / 16384;
        const va = pair(w, 7), pa = pair(w, 9), vb = pair(w, 11), v1 = pair(w, 15);
        const v0 = va - apk * ts / 2;
        phases.push([ts, pa - ts * (v0 + apk * ts / 6) / V, v0, 0, apk / ts]);
        if (tl > 0) phases.push([tl, pa, va, (vb - va) / tl, 0]);
        const dv = v1 - vb;
        phases.push([ts, null, vb, 2 * dv / ts, -2 * dv / (ts * ts)]);
    } else {
        const tl = pair(w, 1), a = pair(w, 3) / 16384, vend = pair(w, 5), p1 = pair(w, 9);
        const v0 = vend - a * tl;
        phases.push([tl, p1 - (v0 + vend) / 2 * tl / V, v0, a, 0]);
    }
    let p = phases[0][1];
    for (let i = 0; i < phases.length; i++) {
        const [n, p0, v0, a0, j] = phases[i];
        if (p0 !== null) p = p0;
        const last = i === phases.length - 1;
        const t = Math.min(tau, n);
        if (tau <= n || last) {
            return [p + (v0 * t + a0 * t * t / 2 + j * t * t * t / 6) / V,
                    (v0 + a0 * t + j * t * t / 2) / V * S, (a0 + j * t) / V * S * S,
                    j / V * S * S * S];
        }
        p += (v0 * n + a0 * n * n / 2 + j * n * n * n / 6) / V;
        tau -= n;
    }
}

// ---------------------------------------------------------------- Chromium --

const profile = mkdtempSync(join(tmpdir(), 'tavo-page-'));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync', '--hide-scrollbars',
               `--user-data-dir=${profile}`, '--remote-debugging-pipe', '--window-size=1200,900'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = spawn(chromium, flags, { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
const toBrowser = browser.stdio[3], fromBrowser = browser.stdio[4];
let nextId = 1, pending = new Map(), listeners = [], buffer = Buffer.alloc(0);
fromBrowser.on('data', chunk => {
    buffer = Buffer.concat([buffer, chunk]);
    for (let end; (end = buffer.indexOf(0)) >= 0;) {
        const msg = JSON.parse(buffer.subarray(0, end).toString());
        buffer = buffer.subarray(end + 1);
        if (msg.id && pending.has(msg.id)) {
            const { ok, ko } = pending.get(msg.id);
            pending.delete(msg.id);
            msg.error ? ko(new Error(JSON.stringify(msg.error))) : ok(msg.result);
        } else if (msg.method) {
            for (const l of listeners) l(msg);
        }
    }
});
function send(method, params = {}, sessionId) {
    const id = nextId++;
    toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((ok, ko) => pending.set(id, { ok, ko }));
}
const timer = setTimeout(() => fail('timed out'), 110000);

async function main() {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const cmd = (m, p) => send(m, p, sessionId);
    const url = `file://${page}`;
    const requests = [], messages = [];
    let loaded;
    const load = new Promise(ok => (loaded = ok));
    listeners.push(msg => {
        if (msg.sessionId !== sessionId) return;
        if (msg.method === 'Network.requestWillBeSent') requests.push(msg.params.request.url);
        if (msg.method === 'Runtime.consoleAPICalled')
            messages.push(`console.${msg.params.type}: ` +
                          msg.params.args.map(a => a.value ?? a.description).join(' '));
        if (msg.method === 'Runtime.exceptionThrown')
            messages.push(`exception: ${msg.params.exceptionDetails.exception?.description ??
                                        msg.params.exceptionDetails.text}`);
        if (msg.method === 'Log.entryAdded') messages.push(`log: ${msg.params.entry.text}`);
        if (msg.method === 'Page.loadEventFired') loaded();
    });
    for (const d of ['Network', 'Runtime', 'Log', 'Page', 'Performance']) await cmd(`${d}.enable`);
    const start = Date.now();
    await cmd('Page.navigate', { url });
    await load;
    const loadMs = Date.now() - start;
    // Where the load's time went: the main thread's work until now (script,
    // style, layout), as Chromium counts it, in ms.
    const metric = Object.fromEntries((await cmd('Performance.getMetrics')).metrics.map(m => [m.name, m.value]));
    const work = ['TaskDuration', 'ScriptDuration', 'RecalcStyleDuration', 'LayoutDuration']
        .map(k => `${k.replace('Duration', '').replace('RecalcStyle', 'style').toLowerCase()} ${(1000 * metric[k]).toFixed(0)}`)
        .join(', ');
    const evaluate = async expr => {
        const r = await cmd('Runtime.evaluate', { expression: expr, returnByValue: true });
        if (r.exceptionDetails) fail(`evaluating ${expr}: ${r.exceptionDetails.text}`);
        return r.result.value;
    };
    const nav = await evaluate(
        `(() => { const n = performance.getEntriesByType('navigation')[0];
                  return { load: n.loadEventEnd, dom: n.domInteractive }; })()`);

    const records = linearRecords(lodFile);
    const data = await evaluate(`JSON.parse(document.getElementById('tl-data').textContent)`);
    let drawnMoves = 0;
    for (const prog of data) drawnMoves += prog.moves.length;

    // Continuity: where a move starts as the one before it ends, every axis
    // both name is where the other left it (1 count), by the record words.
    let joints = 0;
    for (const prog of data)
        for (let i = 1; i < prog.moves.length; i++) {
            const a = prog.moves[i - 1], b = prog.moves[i];
            if (a[1] !== b[0]) continue;
            for (const [axis] of b[3]) {
                const wa = records[a[2] - 1]?.get(axis), wb = records[b[2] - 1]?.get(axis);
                if (!wa || !wb) continue;
                const end = blockState(wa, a[1] - a[0])[0], begin = blockState(wb, 0)[0];
                const drawnEnd = endOfDrawn(a, axis), drawnBegin = startOfDrawn(b, axis);
                if (Math.abs(drawnEnd - drawnBegin) > 1)
                    fail(`the timeline jumps ${drawnEnd - drawnBegin} counts at move ${b[2]} axis ${axis}`);
                if (Math.abs(drawnEnd - end) > 1 || Math.abs(drawnBegin - begin) > 1)
                    fail(`move ${b[2]} axis ${axis} is drawn away from its record words`);
                joints++;
            }
        }

    // The values under the pointer: a real mouse over the first axis view of
    // the first program with moves, at 37 % into its longest move.
    let hovered = 0, usersShown = 0;
    const view = data.findIndex(p => p.moves.length > 0);
    if (view >= 0) {
        const prog = data[view];
        const m = prog.moves.reduce((x, y) => (y[1] - y[0] > x[1] - x[0] ? y : x));
        const t = m[0] + 0.37 * (m[1] - m[0]);
        const at = await evaluate(`(() => {
            const s = document.querySelectorAll('div.timeline')[${view}].querySelector('svg.tl-plot');
            s.scrollIntoView({block: 'center'});
            const r = s.getBoundingClientRect(), vb = s.viewBox.baseVal;
            const x = +s.getAttribute('data-left') + ${t} / +s.getAttribute('data-span') * +s.getAttribute('data-width');
            return { x: r.left + x * r.width / vb.width, y: r.top + 60 * r.height / vb.height };
        })()`);
        await cmd('Input.dispatchMouseEvent', { type: 'mouseMoved', x: at.x, y: at.y });
        const shown = await evaluate(`(() => {
            const v = document.querySelectorAll('div.timeline')[${view}].querySelector('.tl-readout');
            const t = v.querySelector('.tl-t');
            const rows = [...v.querySelectorAll('tr[data-axis]')].map(r => ({
                axis: +r.getAttribute('data-axis'), head: r.querySelector('th').textContent,
                values: [...r.querySelectorAll('td[data-value]')].map(c => +c.getAttribute('data-value')),
                user: [...r.querySelectorAll('td[data-value]')].map(c => c.hasAttribute('data-user')
                    ? { v: +c.getAttribute('data-user'), text: c.querySelector('.user').textContent } : null),
                move: (r.querySelector('a') || {}).textContent }));
            return { t: t ? +t.textContent : null, rows };
        })()`);
        if (shown.t === null) fail('hovering the timeline shows no values');
        if (Math.abs(shown.t - t) > (prog.span / 400)) fail(`the pointer at ${t} ms shows ${shown.t} ms`);
        for (const row of shown.rows) {
            if (row.head !== label(row.axis)) fail(`the values of axis ${row.axis} are headed "${row.head}"`);
            const u = unitOf(row.axis);
            row.user.forEach((shownUser, q) => {
                if (!u) {
                    if (shownUser) fail(`axis ${row.axis} shows a user unit the project file does not give`);
                    return;
                }
                const want = row.values[q] / u.counts_per_unit;
                if (!shownUser || Math.abs(shownUser.v - want) > 1e-9 * Math.abs(want) + 1e-12 ||
                    !shownUser.text.endsWith(' ' + u.unit + ['', '/s', '/s\u00b2', '/s\u00b3'][q]))
                    fail(`axis ${row.axis} quantity ${q}: ${JSON.stringify(shownUser)} in user units, want ${want} ${u.unit}`);
                usersShown++;
            });
            const mv = prog.moves.find(x => x[0] <= shown.t && shown.t <= x[1] && x[3].some(a => a[0] === row.axis));
            if (!mv) {
                if (row.values.length) fail(`axis ${row.axis} shows values where no move drives it`);
                continue;
            }
            const want = blockState(records[mv[2] - 1].get(row.axis), shown.t - mv[0]);
            const tol = [1, 1e-6 * Math.abs(want[1]) + 0.5, 1e-6 * Math.abs(want[2]) + 1,
                         1e-6 * Math.abs(want[3]) + 1];
            for (let q = 0; q < 4; q++)
                if (!(Math.abs(row.values[q] - want[q]) <= tol[q]))
                    fail(`axis ${row.axis} at ${shown.t} ms: quantity ${q} shows ${row.values[q]}, the records give ${want[q]}`);
            hovered++;
        }
        // Zoom from the keyboard: + halves the time shown, around the cursor.
        await evaluate(`document.querySelectorAll('div.timeline')[${view}].querySelector('.tl-views').focus()`);
        await cmd('Input.dispatchKeyEvent', { type: 'keyDown', key: '+', text: '+' });
        const inner = await evaluate(`document.querySelectorAll('div.timeline')[${view}]
            .querySelector('svg.tl-data').getAttribute('viewBox')`);
        const width = +inner.split(' ')[2];
        if (Math.abs(width - prog.span / 2) > 1e-6 * prog.span)
            fail(`+ shows ${width} ms of ${prog.span}, not half`);
        await cmd('Input.dispatchKeyEvent', { type: 'keyDown', key: '0', text: '0' });
    }

    // The path view: every point is the sample of both axes' record words
    // at its sample number (1 count), an axis held at its end once its block
    // is over.
    // (The polylines of the figures in `scope`, an expression in the page.)
    const pathLines = scope => evaluate(`[...${scope}.querySelectorAll('polyline.path-samples')].map(l => ({
        move: +l.getAttribute('data-move'), axes: l.getAttribute('data-axes').split(',').map(Number),
        step: +l.getAttribute('data-step'), samples: +l.getAttribute('data-samples'),
        points: l.getAttribute('points').trim().split(/\\s+/).map(p => p.split(',').map(Number)) }))`);
    let pathPoints = 0;
    const checkLines = lines => {
        for (const l of lines) {
            const rec = records[l.move - 1];
            const wx = rec?.get(l.axes[0]), wy = rec?.get(l.axes[1]);
            if (!wx || !wy) fail(`the path names move ${l.move} axes ${l.axes}, which the records lack`);
            l.points.forEach(([x, y], i) => {
                const n = Math.min(i * l.step, l.samples);
                const want = [blockState(wx, n / 5)[0], blockState(wy, n / 5)[0]];
                if (Math.abs(x - want[0]) > 1 || Math.abs(-y - want[1]) > 1)
                    fail(`path of move ${l.move} axes ${l.axes} at sample ${n}: (${x}, ${-y}), the records give (${want})`);
                pathPoints++;
            });
        }
    };
    checkLines(await pathLines('document'));

    // The charts are named as the project file names their axes.
    const captions = await evaluate(`[...document.querySelectorAll('figure.tl-axis')].map(f =>
        [+f.getAttribute('data-axis'), f.querySelector('figcaption').textContent])`);
    for (const [axis, caption] of captions)
        if (!caption.startsWith(label(axis, true)) ||
            (unitOf(axis) && !caption.includes(`1 ${named[axis].unit} = ${named[axis].counts_per_unit} counts`)))
            fail(`the chart of axis ${axis} is captioned "${caption}"`);

    // The path view: the first two axes the moves use first by default, the
    // control shows one pair at a time, and each figure's box is at the
    // limits of the project file (a side for each limit it gives).
    const FIGURE = `f => ({ axes: f.getAttribute('data-axes'), drawn: f.classList.contains('drawn'),
        limits: [...f.querySelectorAll('g.path-limits line')].map(l => ({ side: l.getAttribute('data-limit'),
            axis: +l.getAttribute('data-axis'), x1: +l.getAttribute('x1'), x2: +l.getAttribute('x2'),
            y1: +l.getAttribute('y1'), y2: +l.getAttribute('y2') })) })`;
    const paths = await evaluate(`[...document.querySelectorAll('div.path-views')].map(box => ({
        index: +box.closest('div.timeline').getAttribute('data-index'),
        figures: [...box.querySelectorAll('figure.path')].map(${FIGURE}),
        options: box.querySelectorAll('select option').length }))`);
    let pairsChosen = 0, limitSides = 0;
    for (const [b, box] of paths.entries()) {
        const prog = data[box.index];
        if (box.figures[0].axes !== prog.axes.slice(0, 2).join(','))
            fail(`the path view of ${prog.name} shows axes ${box.figures[0].axes} first, not ${prog.axes.slice(0, 2)}`);
        for (const f of box.figures) checkLimits(f);
        pairsChosen += await choosePairs(b, box);
    }

    // Swapped across and up, and the pairs a large program's page does not
    // carry: drawn by the page's script, on the same samples of the records
    // and in the same box.
    let swapped = 0;
    for (const [b, box] of paths.entries()) {
        const pairs = Math.max(box.options, 1);
        for (let i = 0; i < pairs; i++) {
            const scope = `document.querySelectorAll('div.path-views')[${b}]`;
            const shown = async () => evaluate(`[...${scope}.querySelectorAll('figure.path')]
                .filter(f => f.getBoundingClientRect().height > 0).map(${FIGURE})`);
            await evaluate(`(() => { const sel = ${scope}.querySelector('select');
                if (sel) { sel.value = '${i}'; sel.dispatchEvent(new Event('change')); } })()`);
            const [before] = await shown();
            await evaluate(`${scope}.querySelector('.path-tools button').click()`);
            const after = await shown();
            const turned = before.axes.split(',').reverse().join(',');
            if (after.length !== 1 || after[0].axes !== turned)
                fail(`swapping ${before.axes} shows ${JSON.stringify(after.map(f => f.axes))}`);
            checkLimits(after[0]);
            checkLines(await pathLines(`${scope}.querySelector('figure.path.drawn')`));
            await evaluate(`${scope}.querySelector('.path-tools button').click()`);
            const back = await shown();
            if (back.length !== 1 || back[0].axes !== before.axes) fail(`swapping ${turned} back shows ${JSON.stringify(back)}`);
            swapped++;
        }
        // Back to the first pair, as the page opens (for the screenshots).
        await evaluate(`(() => { const sel = document.querySelectorAll('div.path-views')[${b}].querySelector('select');
            if (sel) { sel.value = '0'; sel.dispatchEvent(new Event('change')); } })()`);
    }
    function checkLimits(f) {
        const [xa, ya] = f.axes.split(',').map(Number);
        for (const [axis, across] of [[xa, true], [ya, false]])
            for (const side of ['min', 'max']) {
                const want = named[axis]?.[`${side}_position`];
                const got = f.limits.filter(l => l.axis === axis && l.side === side);
                if (want === undefined) {
                    if (got.length) fail(`path ${f.axes} draws a ${side} limit of axis ${axis} the project file lacks`);
                    continue;
                }
                const at = l => (across ? [l.x1, l.x2] : [-l.y1, -l.y2]);
                if (got.length !== 1 || at(got[0]).some(v => Math.abs(v - want) > 1e-6 * Math.abs(want) + 1e-9))
                    fail(`path ${f.axes}: the ${side} limit of axis ${axis} is drawn at ${JSON.stringify(got)}, not ${want}`);
                limitSides++;
            }
    }
    // Every pair of the program's axes, in the control's order: the one
    // chosen shown alone, drawn by the script where the page does not carry it.
    async function choosePairs(b, box) {
        const axes = data[box.index].axes, pairs = [];
        for (let i = 0; i < axes.length; i++) for (let j = i + 1; j < axes.length; j++) pairs.push(`${axes[i]},${axes[j]}`);
        if (pairs.length < 2) return 0;
        if (box.options !== pairs.length) fail(`the path control offers ${box.options} pairs of ${pairs.length}`);
        const scope = `document.querySelectorAll('div.path-views')[${b}]`;
        for (let i = pairs.length - 1; i >= 0; i--) {
            const shown = await evaluate(`(() => { const sel = ${scope}.querySelector('select');
                sel.value = '${i}'; sel.dispatchEvent(new Event('change'));
                return [...${scope}.querySelectorAll('figure.path')].filter(f => f.getBoundingClientRect().height > 0)
                    .map(${FIGURE}); })()`);
            if (shown.length !== 1 || shown[0].axes !== pairs[i])
                fail(`choosing pair ${pairs[i]} shows ${JSON.stringify(shown.map(f => f.axes))}`);
            if (shown[0].drawn) {
                checkLimits(shown[0]);
                checkLines(await pathLines(`${scope}.querySelector('figure.path.drawn')`));
            }
        }
        return pairs.length;
    }

    // A panel drawn when opened: three series for each axis of its record.
    let lazyUser = 0;
    const lazy = await evaluate(`(() => { const d = [...document.querySelectorAll('details.lazy')].filter(e => e.querySelector('.lazy-body')).pop();
        if (!d) return null; d.open = true; return +d.getAttribute('data-move'); })()`);
    if (lazy !== null) {
        await new Promise(ok => setTimeout(ok, 200));  // the toggle event runs after the change
        const series = await evaluate(`document.getElementById('move-${lazy}').querySelectorAll('path.series').length`);
        if (series !== 3 * records[lazy - 1].size) fail(`opened move ${lazy} shows ${series} series`);
        // Its phase tables: each value in counts, and in the user's unit
        // beside it where the project file gives one.
        const cells = await evaluate(`[...document.getElementById('move-${lazy}').querySelectorAll('div.axis')].map(d => ({
            head: d.querySelector('h4').textContent,
            cells: [...d.querySelectorAll('table.phases td')].filter((c, i) => i % 6 > 1).map(c => ({
                counts: parseFloat(c.firstChild.textContent), user: c.querySelector('.user')?.textContent ?? null })) }))`);
        for (const { head, cells: cs } of cells) {
            const axis = +/^Axis (\d)/.exec(head)[1], u = unitOf(axis);
            if (!head.startsWith(label(axis, true)) || (u && !head.includes(`1 ${u.unit} = ${u.counts_per_unit} counts`)))
                fail(`opened move ${lazy}: the axis is headed "${head}"`);
            for (const c of cs) {
                if (!u) { if (c.user !== null) fail(`opened move ${lazy} axis ${axis} shows a user unit the project file lacks`); continue; }
                const want = c.counts / u.counts_per_unit, got = parseFloat(c.user?.slice(1));
                // (Both as shown: counts of a million and more in four figures.)
                if (!(Math.abs(got - want) <= 1e-3 * Math.abs(want) + 1e-9) || !c.user.includes(` ${u.unit}`))
                    fail(`opened move ${lazy} axis ${axis}: ${c.counts} counts shown as "${c.user}", want ${want} ${u.unit}`);
                lazyUser++;
            }
        }
    }

    for (const [selector, file] of shots) {
        const box = await evaluate(`(() => { const e = document.querySelector(${JSON.stringify(selector)});
            if (!e) return null; if (e.tagName === 'DETAILS') e.open = true;
            const r = e.getBoundingClientRect();
            return { x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height }; })()`);
        if (!box) fail(`no ${selector} to photograph`);
        const shot = await cmd('Page.captureScreenshot',
                               { format: 'png', captureBeyondViewport: true, clip: { ...box, scale: 1 } });
        writeFileSync(file, Buffer.from(shot.data, 'base64'));
    }

    const foreign = requests.filter(u => u !== url);
    if (foreign.length) fail(`the page made requests: ${foreign.slice(0, 5).join(', ')}`);
    if (messages.length) fail(`the page wrote: ${messages.slice(0, 5).join(' | ')}`);
    console.log(`page check: OK: ${statSync(page).size} bytes, load ${loadMs} ms ` +
                `(domInteractive ${nav.dom.toFixed(0)} ms, loadEventEnd ${nav.load.toFixed(0)} ms; main thread ms: ${work}), ` +
                `${drawnMoves} moves on the timeline, ${joints} joints continuous, ` +
                `${hovered} axes under the pointer as computed (${usersShown} values in user units), ` +
                `${pathPoints} path points as sampled, ${pairsChosen} path pairs chosen, ${swapped} swapped, ` +
                `${limitSides} limit sides drawn, ${lazyUser} values in user units in an opened panel`);
}

// The drawn profile's position at the end / start of a data-block move.
function phaseAt(move, axis, fromEnd) {
    const ph = move[3].find(a => a[0] === axis)[1];
    const p = fromEnd ? ph[ph.length - 1] : ph[0];
    if (!fromEnd) return p[2];
    const s = (p[1] - p[0]) / 1000;
    return p[2] + p[3] * s + p[4] * s * s / 2 + p[5] * s * s * s / 6;
}
const endOfDrawn = (m, axis) => phaseAt(m, axis, true);
const startOfDrawn = (m, axis) => phaseAt(m, axis, false);

function cleanUp() {
    try { rmSync(profile, { recursive: true, force: true }); } catch { /* Chromium still writing */ }
}
process.on('exit', cleanUp);
main().then(() => {
    clearTimeout(timer);
    browser.on('exit', () => process.exit(0));
    send('Browser.close').catch(() => {});
}, e => fail(e.stack || String(e)));
