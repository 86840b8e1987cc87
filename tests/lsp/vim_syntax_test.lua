-- The Vim syntax file of editors/vim on the fixture: the group at chosen
-- columns of each kind of card.
--   KARVEX_EDITORS=... KARVEX_SOURCE=... nvim --headless -u NONE -c 'luafile vim_syntax_test.lua'
local checks = dofile(vim.fn.fnamemodify(debug.getinfo(1, "S").source:sub(2), ":h") .. "/checks.lua")
vim.opt.runtimepath:prepend(os.getenv("KARVEX_EDITORS") .. "/vim")
vim.cmd("filetype on")
vim.cmd("syntax on")
vim.cmd("edit " .. vim.fn.fnameescape(os.getenv("KARVEX_SOURCE")))
checks.check(vim.bo.filetype == "karvex", "KARVEXQN.DAT is detected as karvex: " .. vim.bo.filetype)
vim.api.nvim_buf_set_lines(0, -1, -1, false, {
  "* a comment card DENS",
  "D1002E POWER/0.95/EFF + SQRT(2) * LIQ:DENS" .. string.rep(" ", 36) .. "PAST",
})
local function group(line, col)
  return vim.fn.synIDattr(vim.fn.synID(line, col, 1), "name")
end
local want = {
  { 1, 1, "karvexClass" }, { 1, 3, "karvexNumber" }, { 1, 6, "karvexCardKind" }, { 1, 9, "karvexName" },
  { 1, 33, "karvexKeyword" }, { 1, 41, "karvexValue" }, { 1, 48, "karvexValue" },
  { 2, 8, "karvexKnown" }, { 2, 12, "karvexOperator" }, { 2, 13, "karvexConstant" },
  { 4, 22, "karvexUnknown" }, { 11, 5, "karvexComment" }, { 11, 19, "karvexComment" },
  { 12, 25, "karvexFunction" }, { 12, 36, "karvexFluid" }, { 12, 40, "karvexKnown" }, { 12, 81, "karvexPast79" },
}
for _, w in ipairs(want) do
  local g = group(w[1], w[2])
  checks.check(g == w[3], string.format("line %d column %d is %s, not %s", w[1], w[2], g, w[3]))
end
checks.finish("vim syntax")
