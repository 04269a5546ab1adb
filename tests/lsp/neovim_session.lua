-- One editing session in Neovim, run by neovim_test.sh on cell/main.hll
-- (which includes inc.hll): each step uses the editor's own commands and
-- reads what the editor then shows. Prints "neovim session: ok" and quits,
-- or lists what failed and quits with status 1.
local failures = {}
local function check(ok, what)
  if not ok then table.insert(failures, what) end
  return ok
end
local function wait(ms, condition) return vim.wait(ms, condition, 20) end

local function clients(buf)
  if vim.lsp.get_clients then return vim.lsp.get_clients({ bufnr = buf }) end
  return vim.lsp.buf_get_clients(buf)  -- Neovim 0.7
end

-- The text of the floating windows (hover, signature help), then closed.
local function floats()
  local text = {}
  for _, win in ipairs(vim.api.nvim_list_wins()) do
    if vim.api.nvim_win_get_config(win).relative ~= '' then
      local lines = vim.api.nvim_buf_get_lines(vim.api.nvim_win_get_buf(win), 0, -1, false)
      table.insert(text, table.concat(lines, '\n'))
      vim.api.nvim_win_close(win, true)
    end
  end
  return table.concat(text, '\n')
end
local function shown_float(ms)
  local text = ''
  wait(ms, function()
    text = floats()
    return text ~= ''
  end)
  return text
end

local function line(buf, n) return vim.api.nvim_buf_get_lines(buf, n - 1, n, false)[1] end

local function diagnostics_on(buf, lnum)
  local out = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    if d.lnum == lnum then table.insert(out, d) end
  end
  return out
end

local main = vim.api.nvim_get_current_buf()
local inc_path = vim.fn.fnamemodify('inc.hll', ':p')

-- The file type from editors/vim, the server from the README's snippet.
check(vim.bo[main].filetype == 'tavo', 'filetype is tavo, not ' .. vim.bo[main].filetype)
check(wait(10000, function() return next(clients(main)) ~= nil end), 'the server attaches')

-- Diagnostics: the planner's warning on T, the unknown label on its word.
check(wait(10000, function() return #vim.diagnostic.get(main) >= 3 end), 'diagnostics arrive')
local want = {
  { 5, 30, vim.diagnostic.severity.WARN, 'T is truncated. T is not a multiple of 5ms' },
  { 7, 9, vim.diagnostic.severity.ERROR, 'Invalid identifier' },
  { 7, 9, vim.diagnostic.severity.ERROR, 'Invalid Program label' },
}
for _, w in ipairs(want) do
  local found = false
  for _, d in ipairs(vim.diagnostic.get(main)) do
    found = found or (d.lnum == w[1] and d.col == w[2] and d.severity == w[3] and d.message == w[4])
  end
  check(found, 'diagnostic "' .. w[4] .. '" at ' .. w[1] .. ':' .. w[2] .. ' in ' ..
        vim.inspect(vim.diagnostic.get(main)))
end

-- Hover on a keyword: its syntax and description in a floating window.
vim.api.nvim_win_set_cursor(0, { 6, 5 })
vim.lsp.buf.hover()
local hover = shown_float(5000)
check(hover:find('linear', 1, true) ~= nil, 'hover on linear shows it, got: ' .. hover)

-- Signature help inside linear's arguments, with the active parameter.
vim.api.nvim_win_set_cursor(0, { 6, 14 })
vim.lsp.buf.signature_help()
local signature = shown_float(5000)
check(signature:find('linear(mask, P0, V0, P1, V1, T, A', 1, true) ~= nil,
      'signature help of linear, got: ' .. signature)

-- Definition of a subroutine of the include file: the editor goes there.
vim.api.nvim_win_set_cursor(0, { 7, 10 })
vim.lsp.buf.definition()
check(wait(5000, function() return vim.api.nvim_buf_get_name(0) == inc_path end),
      'definition opens inc.hll, at ' .. vim.api.nvim_buf_get_name(0))
check(vim.api.nvim_win_get_cursor(0)[1] == 1, 'definition on the label line')
vim.api.nvim_set_current_buf(main)

-- Rename across the include file, never into comments.
vim.api.nvim_win_set_cursor(0, { 7, 10 })
vim.lsp.buf.rename('go_home')
local inc = vim.fn.bufnr(inc_path)
check(wait(5000, function() return line(main, 7) == '    call(go_home)' end),
      'rename in main.hll, got: ' .. tostring(line(main, 7)))
check(wait(5000, function() return line(inc, 1) == 'go_home:' end),
      'rename in inc.hll, got: ' .. tostring(line(inc, 1)))

-- A code action: create the subroutine the call names; its error goes.
vim.ui.select = function(items, opts, on_choice)
  for _, item in ipairs(items) do
    local title = opts.format_item and opts.format_item(item) or tostring(item)
    if title == "Create subroutine 'park'" then return on_choice(item) end
  end
  check(false, 'no "Create subroutine" among ' .. vim.inspect(vim.tbl_map(opts.format_item, items)))
  on_choice(nil)
end
vim.api.nvim_win_set_cursor(0, { 8, 10 })
vim.lsp.buf.code_action()
check(wait(5000, function()
  return table.concat(vim.api.nvim_buf_get_lines(main, 0, -1, false), '\n'):find('\npark:\n', 1, true)
end), 'the code action writes park:')
check(wait(10000, function() return #diagnostics_on(main, 7) == 0 end),
      'the unknown label error goes, left: ' .. vim.inspect(diagnostics_on(main, 7)))

if #failures == 0 then
  io.stdout:write('neovim session: ok\n')
  vim.cmd('qall!')
else
  for _, f in ipairs(failures) do io.stderr:write('neovim session: FAIL: ' .. f .. '\n') end
  vim.cmd('cquit 1')
end
