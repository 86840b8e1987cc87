-- Neovim's own LSP client against karvex-lint --lsp: the diagnostics of an
-- open source at their lines and columns, a hover, a quick fix applied and
-- the buffer and diagnostics after it. Run headless:
--   KARVEX_LINT=... KARVEX_SOURCE=... nvim --headless -u NONE -c 'luafile neovim_test.lua'
local checks = dofile(vim.fn.fnamemodify(debug.getinfo(1, "S").source:sub(2), ":h") .. "/checks.lua")
local check = checks.check

local ok, err = pcall(function()
  vim.cmd("edit " .. vim.fn.fnameescape(os.getenv("KARVEX_SOURCE")))
  local buf = vim.api.nvim_get_current_buf()
  local client_id = vim.lsp.start_client({
    name = "karvex-lint",
    cmd = { os.getenv("KARVEX_LINT"), "--lsp" },
    root_dir = vim.fn.fnamemodify(os.getenv("KARVEX_SOURCE"), ":h"),
  })
  check(client_id ~= nil, "the client starts the server")
  vim.lsp.buf_attach_client(buf, client_id)

  local function diagnostics()
    local found = {}
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      found[#found + 1] = d
    end
    table.sort(found, function(a, b) return a.lnum < b.lnum or (a.lnum == b.lnum and a.col < b.col) end)
    return found
  end
  local function find(lnum, col, text)
    for _, d in ipairs(diagnostics()) do
      if d.lnum == lnum and d.col == col and d.message:find(text, 1, true) then return d end
    end
    return nil
  end

  check(vim.wait(10000, function() return #diagnostics() > 0 end, 20), "diagnostics arrive")
  -- Line and column from 1 as karvex-lint prints them, text in the message.
  local expected = {
    { 3, 35, "I-P or METRIC indicator not found", vim.diagnostic.severity.ERROR, "header" },
    { 4, 22, 'did you mean DENS?', vim.diagnostic.severity.WARN, "unknown-symbol" },
    { 6, 13, "POWER/0.95/EFF is compiled as POWER / (0.95 / EFF)", vim.diagnostic.severity.WARN, "binding" },
    { 8, 20, "Open parenthesis not found", vim.diagnostic.severity.ERROR, "expression" },
    { 9, 52, 'the compiler keeps "12345678"', vim.diagnostic.severity.WARN, "truncated" },
  }
  for _, e in ipairs(expected) do
    local d = find(e[1] - 1, e[2] - 1, e[3])
    check(d ~= nil, string.format("a diagnostic at %d:%d saying %s", e[1], e[2], e[3]))
    if d then
      check(d.severity == e[4], string.format("the severity at %d:%d", e[1], e[2]))
      check(d.user_data and d.user_data.lsp and d.user_data.lsp.code == e[5],
        string.format("the code %s at %d:%d", e[5], e[1], e[2]))
    end
  end
  check(#diagnostics() == 6, "six diagnostics, got " .. #diagnostics())
  -- The lint's notes come as related information: the lower-case keyword
  -- under the missing-unit error.
  local unit = find(2, 34, "I-P or METRIC indicator not found")
  local related = unit and unit.user_data.lsp.relatedInformation or {}
  check(#related == 1 and related[1].message:find('"metric" in column 20', 1, true) ~= nil and
    related[1].location.range.start.character == 19, "the note of the missing unit at the lower-case keyword")

  -- Hover on the expression card of D1002: the compiled grouping.
  local hover = vim.lsp.buf_request_sync(buf, "textDocument/hover", {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    position = { line = 5, character = 14 },
  }, 5000)
  local text = hover and hover[client_id] and hover[client_id].result and hover[client_id].result.contents.value or ""
  check(text:find("POWER / (0.95 / EFF)", 1, true) ~= nil, "the hover shows the compiled grouping: " .. text)
  check(text:find("| 5 | 23 | division |", 1, true) ~= nil, "the hover lists the codes with their meaning")
  check(text:find("DRIVER POWER", 1, true) ~= nil, "the hover names the header's fields")

  -- The quick fix of the binding warning, applied.
  local binding = find(5, 12, "is compiled as")
  local actions = vim.lsp.buf_request_sync(buf, "textDocument/codeAction", {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    range = { start = { line = 5, character = 0 }, ["end"] = { line = 5, character = 0 } },
    context = { diagnostics = binding and { binding.user_data.lsp } or {} },
  }, 5000)
  local preferred = nil
  for _, a in ipairs((actions and actions[client_id] and actions[client_id].result) or {}) do
    if a.isPreferred then preferred = a end
  end
  check(preferred ~= nil, "a preferred quick fix for the binding warning")
  if preferred then
    vim.lsp.util.apply_workspace_edit(preferred.edit, "utf-16")
    local line = vim.api.nvim_buf_get_lines(buf, 5, 6, false)[1]
    check(preferred.title == "make the compiled grouping explicit: POWER/(0.95/EFF)", "the fix: " .. preferred.title)
    check(line == "D1002E POWER/(0.95/EFF)", "the fixed card reads " .. tostring(line))
    check(vim.api.nvim_buf_line_count(buf) == 10, "the fix keeps every other card")
    -- The change reaches the server as the editor sends it; the warning goes.
    check(vim.wait(10000, function() return find(5, 12, "is compiled as") == nil and #diagnostics() == 5 end, 20),
      "the binding warning is gone after the fix, " .. #diagnostics() .. " diagnostics")
    check(find(5, 19, 'EFF') ~= nil, "the unknown-symbol warning moved with its name")
  end

  -- Typing: a lower-case letter in an expression is the compiler's error.
  vim.api.nvim_buf_set_text(buf, 1, 7, 1, 11, { "pres" })
  check(vim.wait(10000, function() return find(1, 7, "SYMBOL in column:") ~= nil end, 20),
    "an error where the text was typed")

  vim.lsp.stop_client(client_id)
end)
if not ok then check(false, "the script failed: " .. tostring(err)) end
checks.finish("neovim")
