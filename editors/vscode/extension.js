'use strict';
// Starts the TAVO language server (`tavo lsp`, over stdio) for TAVO sources.
const path = require('path');
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

// The server executable: a bare name is looked up on PATH, a relative path
// is taken from the first workspace folder.
function serverCommand() {
  const configured = vscode.workspace.getConfiguration('tavo').get('serverPath') || 'tavo';
  const folders = vscode.workspace.workspaceFolders;
  if (path.isAbsolute(configured) || !/[\\/]/.test(configured) || !folders) return configured;
  return path.join(folders[0].uri.fsPath, configured);
}

async function startClient() {
  const command = serverCommand();
  // No transport is named: the client then talks over the child's stdin and
  // stdout without appending a --stdio flag to the arguments.
  const serverOptions = { command, args: ['lsp'] };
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

function activate(context) {
  context.subscriptions.push(
    vscode.commands.registerCommand('tavo.restartServer', restartClient),
    vscode.workspace.onDidChangeConfiguration((e) => {
      if (e.affectsConfiguration('tavo.serverPath')) restartClient();
    }),
  );
  return startClient();
}

function deactivate() {
  return stopClient();
}

module.exports = { activate, deactivate };
