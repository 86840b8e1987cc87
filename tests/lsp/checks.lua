-- What the headless Neovim test scripts share: checks gathered, and the
-- end of the editor with status 1 on any failure.
local M = { failures = {} }
function M.check(ok, what)
  if not ok then table.insert(M.failures, what) end
end
function M.finish(name)
  if #M.failures > 0 then
    io.stderr:write("FAIL " .. table.concat(M.failures, "\nFAIL ") .. "\n")
    vim.cmd("cquit 1")
  else
    io.stderr:write(name .. ": every check passed\n")
    vim.cmd("qall!")
  end
end
return M
