'use strict';
// The build problem matcher must read the compiler's gcc-style diagnostics.
const test = require('node:test');
const assert = require('node:assert');
const pkg = require('../package.json');

const matcher = pkg.contributes.problemMatchers.find((m) => m.name === 'tavo');
const pattern = matcher.pattern;
const regexp = new RegExp(pattern.regexp);

function parse(line) {
  const m = regexp.exec(line);
  if (!m) return null;
  return {
    file: m[pattern.file],
    line: m[pattern.line],
    column: m[pattern.column],
    severity: m[pattern.severity],
    message: m[pattern.message],
  };
}

test('diagnostic lines give file, position, severity and text', () => {
  const cases = [
    ['examples/demo.hll:12:5: error: unknown word',
      { file: 'examples/demo.hll', line: '12', column: '5', severity: 'error', message: 'unknown word' }],
    ['/home/me/cell/axes.inc:3:17: warning: label named twice: home',
      { file: '/home/me/cell/axes.inc', line: '3', column: '17', severity: 'warning', message: 'label named twice: home' }],
    ['C:\\cell\\demo.hll:7:1: note: the block opens here',
      { file: 'C:\\cell\\demo.hll', line: '7', column: '1', severity: 'note', message: 'the block opens here' }],
    ['my cell/demo.hll:40:2: error: a 12:30 clock',
      { file: 'my cell/demo.hll', line: '40', column: '2', severity: 'error', message: 'a 12:30 clock' }],
    ['demo.hll:9: fatal error: unable to open "axes.inc"',
      { file: 'demo.hll', line: '9', column: undefined, severity: 'fatal error', message: 'unable to open "axes.inc"' }],
  ];
  for (const [line, want] of cases) assert.deepStrictEqual(parse(line), want, line);
});

test('other output of the build is not a problem', () => {
  for (const line of [
    'tavo: 2 errors, 1 warning',
    '    var1 = var2 +',
    '           ^',
    'demo.hll: error: no line number',
    'demo.hll:12:5: error:',
    '',
  ]) {
    assert.strictEqual(parse(line), null, line);
  }
});
