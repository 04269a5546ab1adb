#!/bin/sh
# The language server in a real editor: Debian's Neovim, headless, set up
# with the README's init.lua snippet (the one for Neovim 0.7 and later) and
# the Vim files of editors/vim, opens a small program with an include file
# and is driven through diagnostics, hover, definition, rename, a code
# action and signature help (neovim_session.lua). The checks read what the
# editor shows: its diagnostic list, the floating windows' text, the cursor
# and the buffers' text after the edits.
#
#   tests/lsp/neovim_test.sh BUILD_DIR
#
# Exits 0 on success, 1 on a failed check, 77 when nvim is not installed.
set -eu

build=${1:?usage: neovim_test.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$build" && pwd)
command -v nvim >/dev/null || { echo "neovim test: nvim not installed, skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cell" "$work/home" "$work/bin"
ln -s "$build/tools/tavo/tavo" "$work/bin/tavo"
printf '#include "inc.hll"\nplc_program:\n    run_m_program(cycle)\nend\ncycle:\n    linear(1, 0, 0, 500, 1.0, 1010, 0.0015)\n    call(home)\n    call(park)\nend\n' \
    >"$work/cell/main.hll"
printf 'home:\n    ret()\nend\n' >"$work/cell/inc.hll"
printf '[axis.1]\nname = "X"\n' >"$work/cell/tavo.toml"

# The README's snippet, as a user pastes it into init.lua.
awk '/^```lua$/ { inside = 1; block = ""; next }
     /^```$/ && inside { inside = 0; if (block ~ /vim\.lsp\.start_client/) { printf "%s", block; exit } }
     inside { block = block $0 "\n" }' "$root/README.md" >"$work/snippet.lua"
[ -s "$work/snippet.lua" ] || { echo "neovim test: FAIL: no Neovim 0.7 snippet in README.md" >&2; exit 1; }
cat >"$work/init.lua" <<LUA
vim.opt.runtimepath:prepend('$root/editors/vim')
vim.cmd('filetype plugin on')
vim.cmd('syntax on')
dofile('$work/snippet.lua')
LUA

cd "$work/cell"
# HOME and XDG_* keep the user's own configuration and options out.
if ! PATH="$work/bin:$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
    XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state" \
    timeout 120 nvim --headless -n -i NONE -u "$work/init.lua" \
        -c "luafile $root/tests/lsp/neovim_session.lua" main.hll >"$work/out.txt" 2>&1; then
    cat "$work/out.txt" >&2
    echo "neovim test: FAIL" >&2
    exit 1
fi
cat "$work/out.txt"
grep -q '^neovim session: ok$' "$work/out.txt" || { echo "neovim test: FAIL: no result" >&2; exit 1; }
