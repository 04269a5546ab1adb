'use strict';
// What the extension runs, from its settings; plain functions, so that the
// tests can call them without the editor.
const path = require('path');

// A path setting: absolute as given; relative to the first workspace folder
// (or as given without one). With `command`, a bare name (no slash) is a
// program looked up on PATH.
function resolvePath(value, folder, command) {
  if (path.isAbsolute(value) || !folder) return value;
  if (command && !/[\\/]/.test(value)) return value;
  return path.join(folder, value);
}

// The project file options every subcommand and the server take: none (each
// source's own tavo.toml), --project FILE, or --no-project.
function projectArgs(settings, folder) {
  if (settings.ignoreProjectFile) return ['--no-project'];
  if (settings.projectFile) return ['--project', resolvePath(settings.projectFile, folder, false)];
  return [];
}

function serverCommand(settings, folder) {
  return resolvePath(settings.serverPath || 'tavo', folder, true);
}

function serverArgs(settings, folder) {
  return ['lsp', ...projectArgs(settings, folder)];
}

// A task's command line: `tavo build|check|report [project options] FILE`.
function taskArgs(settings, folder, command, file) {
  return [command, ...projectArgs(settings, folder), file];
}

module.exports = { resolvePath, projectArgs, serverCommand, serverArgs, taskArgs };
