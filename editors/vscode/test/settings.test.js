'use strict';
// The command lines the extension runs from its settings: the server's and
// the build tasks', with the project file options.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const settings = require('../settings');

const folder = path.join(path.sep, 'work', 'cell');

test('the server and the tasks take the project file settings', () => {
  const cases = [
    [{}, ['lsp'], ['build', '${file}']],
    [{ projectFile: 'conf/tavo.toml' },
      ['lsp', '--project', path.join(folder, 'conf/tavo.toml')],
      ['build', '--project', path.join(folder, 'conf/tavo.toml'), '${file}']],
    [{ projectFile: '/etc/tavo.toml' }, ['lsp', '--project', '/etc/tavo.toml'],
      ['build', '--project', '/etc/tavo.toml', '${file}']],
    // Ignoring the project file wins over naming one.
    [{ projectFile: 'x.toml', ignoreProjectFile: true }, ['lsp', '--no-project'],
      ['build', '--no-project', '${file}']],
  ];
  for (const [values, server, task] of cases) {
    assert.deepStrictEqual(settings.serverArgs(values, folder), server);
    assert.deepStrictEqual(settings.taskArgs(values, folder, 'build', '${file}'), task);
  }
});

test('the server path: a bare name on PATH, a relative one from the folder', () => {
  assert.strictEqual(settings.serverCommand({}, folder), 'tavo');
  assert.strictEqual(settings.serverCommand({ serverPath: 'tavo' }, folder), 'tavo');
  assert.strictEqual(settings.serverCommand({ serverPath: 'build/tools/tavo/tavo' }, folder),
    path.join(folder, 'build/tools/tavo/tavo'));
  assert.strictEqual(settings.serverCommand({ serverPath: '/opt/tavo' }, folder), '/opt/tavo');
  assert.strictEqual(settings.serverCommand({ serverPath: 'bin/tavo' }, undefined), 'bin/tavo');
});

test('the task type is declared with the subcommands the provider offers', () => {
  const pkg = require('../package.json');
  const def = pkg.contributes.taskDefinitions.find((d) => d.type === 'tavo');
  assert.deepStrictEqual(def.properties.command.enum, ['build', 'check', 'report']);
  for (const key of ['tavo.projectFile', 'tavo.ignoreProjectFile'])
    assert.ok(pkg.contributes.configuration.properties[key], key);
});
