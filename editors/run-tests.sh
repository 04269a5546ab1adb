#!/usr/bin/env bash
# Installs the VS Code extension's pinned tools, runs the grammar tests,
# packages the extension into editors/vscode/dist/ and checks the package;
# then checks the Vim files where Vim is installed. Fails on any error.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here/vscode"

npm ci --no-audit --no-fund
npm test
rm -rf dist
npm run package

vsix=(dist/*.vsix)
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
python3 -m zipfile -e "${vsix[0]}" "$unpacked"
node scripts/load-packaged.js "$unpacked"

if command -v vim >/dev/null; then
  vim -Nu NONE -es -S "$here/vim/test/syntax.vim"
  echo
else
  echo "vim not installed: the Vim files were not checked"
fi
