#!/bin/sh
# The checks' findings in a real editor client: headless Neovim starts
# `tavo lsp` on a program with a desynchronised move and an unused
# subroutine, and the diagnostics it receives must carry the rules as their
# codes (and the link to the rule's page).
#
#   tests/lsp/neovim_findings_test.sh BUILD_DIR
#
# Exits 77 (skipped) without nvim.
set -eu

build=${1:?usage: neovim_findings_test.sh BUILD_DIR}
build=$(cd "$build" && pwd)
tavo=$build/tools/tavo/tavo
command -v nvim >/dev/null || { echo "neovim test: nvim not installed, skipped"; exit 77; }
[ -x "$tavo" ] || { echo "neovim test: FAIL: $tavo not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tavo-nvim-XXXXXX")
trap 'rm -rf "$work"' EXIT
cat > "$work/p.hll" <<'HLL'
plc_program:
    run_m_program(m)
end
m:
    linear(3, 0, 1.0, 5000, 1.0, 0, 0, 0, 1.0, 2500, 1.0, 0, 0)
end
s:
    ret()
end
HLL
cat > "$work/client.lua" <<'LUA'
local out = assert(io.open(os.getenv('OUT'), 'w'))
local id = vim.lsp.start_client({
  cmd = { os.getenv('TAVO'), 'lsp' },
  root_dir = os.getenv('WORK'),
  name = 'tavo',
})
vim.lsp.buf_attach_client(0, id)
local found = vim.wait(20000, function() return #vim.diagnostic.get(0) >= 2 end, 50)
out:write(found and 'received\n' or 'timed out\n')
for _, d in ipairs(vim.diagnostic.get(0)) do
  local lsp = (d.user_data or {}).lsp or {}
  local href = lsp.codeDescription and lsp.codeDescription.href or ''
  out:write(string.format('%d:%d %s %s %s\n', d.lnum + 1, d.col + 1,
    tostring(d.code or lsp.code), href, d.message))
end
out:close()
vim.lsp.stop_client(id)
vim.cmd('qa!')
LUA
cd "$work"
OUT=$work/out.txt TAVO=$tavo WORK=$work HOME=$work XDG_CONFIG_HOME=$work/config \
    XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state \
    timeout 60 nvim --headless --clean -n p.hll -c "luafile $work/client.lua" </dev/null \
    >"$work/nvim.log" 2>&1 || true
[ -f "$work/out.txt" ] || { cat "$work/nvim.log" >&2; echo "neovim test: FAIL: no output" >&2; exit 1; }
cat "$work/out.txt"
grep -q '^received$' "$work/out.txt" || { echo "neovim test: FAIL: no diagnostics" >&2; exit 1; }
grep -q '^5:59 axis-desync .*checks\.md#axis-desync ' "$work/out.txt" ||
    { echo "neovim test: FAIL: no axis-desync finding at 5:59" >&2; exit 1; }
grep -q '^7:1 unused-subroutine ' "$work/out.txt" ||
    { echo "neovim test: FAIL: no unused-subroutine finding at 7:1" >&2; exit 1; }
echo "neovim test: ok"
