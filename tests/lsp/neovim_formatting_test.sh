#!/usr/bin/env bash
# tavo lsp in a real editor: Neovim, headless, attaches the server to a
# buffer, asks it to format the buffer (vim.lsp.buf.formatting_sync) and the
# buffer's text afterwards is the formatted program.
#
#     tests/lsp/neovim_formatting_test.sh TAVO
#
# Exits 77 (skipped) where Neovim is not installed.
set -euo pipefail
tavo="$(cd "$(dirname "${1:?usage: neovim_formatting_test.sh TAVO}")" && pwd)/$(basename "$1")"
command -v nvim >/dev/null || { echo "nvim not installed: skipped"; exit 77; }
work="$(mktemp -d "${TMPDIR:-/tmp}/tavo-nvim-XXXXXX")"
trap 'rm -rf "$work"' EXIT

printf 'plc_program:\n  IF(inp1_reg&1)\n  var1=1   ;on\n  endif\nEND\n' >"$work/prog.hll"
printf 'plc_program:\n    if (inp1_reg & 1)\n        var1 = 1 ;on\n    endif\nend\n' >"$work/expected"
cat >"$work/init.lua" <<'LUA'
local out = os.getenv('TAVO_OUT')
-- Once the file is in its buffer.
vim.api.nvim_create_autocmd('VimEnter', { callback = function()
local ok, err = pcall(function()
  local ready = false
  local id = vim.lsp.start_client({
    name = 'tavo',
    cmd = { os.getenv('TAVO_BIN'), 'lsp' },
    root_dir = os.getenv('TAVO_WORK'),
    on_init = function() ready = true end,
  })
  assert(id, 'the server did not start')
  vim.lsp.buf_attach_client(0, id)
  assert(vim.wait(20000, function() return ready end, 20), 'the server did not answer initialize')
  vim.lsp.buf.formatting_sync(nil, 20000)
  local lines = vim.api.nvim_buf_get_lines(0, 0, -1, false)
  local f = assert(io.open(out, 'w'))
  f:write(table.concat(lines, '\n') .. '\n')
  f:close()
end)
if not ok then
  local f = io.open(out .. '.error', 'w')
  f:write(tostring(err))
  f:close()
end
vim.cmd('qa!')
end })
LUA
cd "$work"
TAVO_BIN="$tavo" TAVO_OUT="$work/out" TAVO_WORK="$work" HOME="$work" \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
    timeout 90 nvim --headless --clean -u "$work/init.lua" "$work/prog.hll" </dev/null >/dev/null 2>&1 || true
if [ -f "$work/out.error" ]; then
    echo "Neovim: $(cat "$work/out.error")"
    exit 1
fi
diff -u "$work/expected" "$work/out"
echo "formatted in Neovim"
