'use strict';
// Checks the grammar against the compiler's own keyword tables and against
// the bundled examples, so that a keyword added to the compiler or a grammar
// edit that breaks highlighting of real sources shows up here.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const pkgDir = path.join(__dirname, '..');
const repo = path.join(pkgDir, '..', '..');

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async () => vsctm.parseRawGrammar(
      fs.readFileSync(path.join(pkgDir, 'syntaxes', 'tavo.tmLanguage.json'), 'utf8'),
      'tavo.tmLanguage.json'),
  });
  return registry.loadGrammar('source.tavo');
}

// Tokenizes a whole text; yields, per line, the line and its tokens.
function* tokenizeText(grammar, text) {
  let stack = vsctm.INITIAL;
  for (const line of text.split(/\r?\n/)) {
    const r = grammar.tokenizeLine(line, stack);
    stack = r.ruleStack;
    yield { line, tokens: r.tokens };
  }
}

function tokenAt(tokens, column) {
  return tokens.find((t) => t.startIndex <= column && column < t.endIndex);
}

// The (word, code) pairs of the compiler's keyword tables, read from the
// statement table that the compiler builds its keyword index from.
function compilerKeywords() {
  const src = fs.readFileSync(path.join(repo, 'src', 'lang', 'statements.def'), 'utf8');
  const words = [];
  for (const m of src.matchAll(/^TAVO_(?:STATEMENT|WORD)\((\d+),(.*)$/gm)) {
    for (const s of m[2].matchAll(/\b[SC]\("([^"]+)"\)/g)) words.push([s[1], Number(m[1])]);
  }
  for (const m of src.matchAll(/^TAVO_FAMILY\("([^"]*)",\s*"([^"]*)",\s*(\d+),\s*(\d+)\)/gm)) {
    for (let i = 0; i < Number(m[4]); i++) words.push([m[1] + (i + 1) + m[2], Number(m[3]) + i]);
  }
  for (const m of src.matchAll(/^TAVO_ASSIGNMENT\((\d+),\s*(\d+),/gm)) {
    for (let c = Number(m[1]); c <= Number(m[2]); c++) words.push(['var' + (c - Number(m[1]) + 1), c]);
  }
  return words;
}

const keywordScopes = [
  'keyword.control.flow.tavo', 'keyword.operator.logical.tavo', 'keyword.control.program.tavo',
  'keyword.other.motion.tavo', 'keyword.other.setting.tavo', 'support.function.console.tavo',
  'support.function.math.tavo', 'variable.language.state.tavo', 'variable.language.table.tavo',
  'variable.other.user.tavo', 'constant.language.tavo',
  'keyword.control.directive.include.tavo', 'keyword.control.directive.define.tavo',
];

// The scope a code's class must get; the remaining codes may take any keyword scope.
function expectedScope(code) {
  const ranges = [
    [35, 104, 'variable.language.state.tavo'],
    [105, 232, 'variable.other.user.tavo'],
    [233, 238, 'keyword.other.motion.tavo'],
    [334, 338, 'constant.language.tavo'],
    [346, 346, 'keyword.control.directive.include.tavo'],
    [347, 347, 'keyword.control.directive.define.tavo'],
    [367, 378, 'support.function.console.tavo'],
    [379, 388, 'support.function.math.tavo'],
  ];
  const r = ranges.find(([lo, hi]) => lo <= code && code <= hi);
  return r ? r[2] : null;
}

function keywordScopeOf(token) {
  return token && token.scopes.find((s) => keywordScopes.includes(s));
}

const mixedCase = (w) => [...w].map((c, i) => (i % 2 ? c.toUpperCase() : c)).join('');

test('every word of the compiler tables is highlighted whole, in any case', async () => {
  const grammar = await loadGrammar();
  const words = compilerKeywords();
  assert.ok(words.length > 300, `read only ${words.length} words from statements.def`);
  const faults = [];
  for (const [word, code] of words) {
    for (const spelling of [word, word.toUpperCase(), mixedCase(word)]) {
      const line = `  ${spelling} `;
      const { tokens } = grammar.tokenizeLine(line, vsctm.INITIAL);
      const t = tokenAt(tokens, 2);
      const scope = keywordScopeOf(t);
      const want = expectedScope(code);
      if (!scope || t.startIndex !== 2 || t.endIndex !== 2 + word.length) {
        faults.push(`${spelling} (${code}): not one keyword token`);
      } else if (want && scope !== want) {
        faults.push(`${spelling} (${code}): ${scope}, expected ${want}`);
      }
    }
  }
  assert.deepStrictEqual(faults, []);
});

const examples = [
  ...fs.readdirSync(path.join(repo, 'examples')).filter((f) => f.endsWith('.hll')),
  'axes.inc',
  path.join('hll', 'system.lib'),
].map((f) => path.join(repo, 'examples', f));

test('the examples: keywords scoped, other words not, comments to the line end', async () => {
  const grammar = await loadGrammar();
  const known = new Set(compilerKeywords().map(([w]) => w));
  const faults = [];
  for (const file of examples) {
    let n = 0;
    for (const { line, tokens } of tokenizeText(grammar, fs.readFileSync(file, 'utf8'))) {
      n++;
      const where = `${path.relative(repo, file)}:${n}`;
      const comment = line.indexOf(';');
      for (let c = comment < 0 ? line.length : comment; c < line.length; c++) {
        if (!tokenAt(tokens, c).scopes.includes('comment.line.semicolon.tavo')) {
          faults.push(`${where}:${c + 1}: not comment`);
          break;
        }
      }
      const code = comment < 0 ? line : line.slice(0, comment);
      for (const m of code.matchAll(/[A-Za-z_#][\w#]*/g)) {
        if (/[\w#]/.test(code[m.index - 1] || '')) continue;  // digits and letters of a number
        const t = tokenAt(tokens, m.index);
        if (t.scopes.some((s) => s.startsWith('string.'))) continue;
        const scope = keywordScopeOf(t);
        const isKeyword = known.has(m[0].toLowerCase());
        if (isKeyword && (!scope || t.endIndex !== m.index + m[0].length)) {
          faults.push(`${where}:${m.index + 1}: keyword ${m[0]} not highlighted`);
        } else if (!isKeyword && scope) {
          faults.push(`${where}:${m.index + 1}: ${m[0]} highlighted as ${scope}`);
        }
      }
    }
  }
  assert.ok(examples.length >= 5, 'examples not found');
  assert.deepStrictEqual(faults, []);
});
