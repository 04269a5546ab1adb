'use strict';
// Starts the TAVO language server (`tavo lsp`, over stdio) for TAVO sources
// and provides the build tasks (`tavo build`, `check`, `report` of a file,
// their problems read by the $tavo matcher).
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');
const settings = require('./settings');

let client;

function current() {
  const c = vscode.workspace.getConfiguration('tavo');
  const folders = vscode.workspace.workspaceFolders;
  return {
    values: {
      serverPath: c.get('serverPath'),
      projectFile: c.get('projectFile'),
      ignoreProjectFile: c.get('ignoreProjectFile'),
    },
    folder: folders ? folders[0].uri.fsPath : undefined,
  };
}

async function startClient() {
  const { values, folder } = current();
  const command = settings.serverCommand(values, folder);
  // No transport is named: the client then talks over the child's stdin and
  // stdout without appending a --stdio flag to the arguments.
  const serverOptions = { command, args: settings.serverArgs(values, folder) };
  const clientOptions = {
    documentSelector: [
      { scheme: 'file', language: 'tavo' },
      { scheme: 'untitled', language: 'tavo' },
    ],
  };
  client = new LanguageClient('tavo', 'TAVO Language Server', serverOptions, clientOptions);
  try {
    await client.start();
  } catch (err) {
    client = undefined;
    vscode.window.showErrorMessage(
      `Could not start the TAVO language server "${command} lsp": ${err.message}. ` +
        'Set "tavo.serverPath" to the tavo executable.');
  }
}

async function stopClient() {
  if (!client) return;
  const running = client;
  client = undefined;
  await running.stop();
}

async function restartClient() {
  await stopClient();
  await startClient();
}

// A task of the "tavo" type: { "type": "tavo", "command": "build", "file": ... }.
function makeTask(definition, scope) {
  const { values, folder } = current();
  const command = definition.command || 'build';
  const file = definition.file || '${file}';
  const execution = new vscode.ProcessExecution(
    settings.serverCommand(values, folder), settings.taskArgs(values, folder, command, file));
  const task = new vscode.Task(definition, scope || vscode.TaskScope.Workspace,
    `${command} ${definition.file || 'current file'}`, 'tavo', execution, ['$tavo']);
  if (command === 'build') task.group = vscode.TaskGroup.Build;
  return task;
}

function activate(context) {
  context.subscriptions.push(
    vscode.commands.registerCommand('tavo.restartServer', restartClient),
    vscode.workspace.onDidChangeConfiguration((e) => {
      if (['tavo.serverPath', 'tavo.projectFile', 'tavo.ignoreProjectFile']
        .some((key) => e.affectsConfiguration(key))) restartClient();
    }),
    vscode.tasks.registerTaskProvider('tavo', {
      provideTasks: () => ['build', 'check', 'report'].map((command) =>
        makeTask({ type: 'tavo', command })),
      resolveTask: (task) =>
        task.definition.type === 'tavo' ? makeTask(task.definition, task.scope) : undefined,
    }),
  );
  return startClient();
}

function deactivate() {
  return stopClient();
}

module.exports = { activate, deactivate };
