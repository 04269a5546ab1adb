'use strict';
// Loads the client from an unpacked .vsix, with a stand-in for the editor's
// `vscode` module, to show that the package holds all it needs at run time.
// Usage: node load-packaged.js UNPACKED_VSIX_DIR
const Module = require('module');
const path = require('path');

const stub = new Proxy(function () {}, {
  get: (target, key) => (key === 'prototype' ? {} : stub),
  construct: () => stub,
  apply: () => stub,
});
const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, ...rest) {
  return request === 'vscode' ? 'vscode' : resolve.call(this, request, ...rest);
};
require.cache.vscode = { id: 'vscode', filename: 'vscode', loaded: true, exports: stub };

const ext = path.resolve(process.argv[2], 'extension');
const client = require(path.join(ext, 'extension.js'));
const { LanguageClient } = require(path.join(ext, 'node_modules', 'vscode-languageclient', 'node'));
if (typeof client.activate !== 'function' || typeof LanguageClient !== 'function') {
  console.error('the packaged client is incomplete');
  process.exit(1);
}
console.log('the packaged client loads');
