#!/usr/bin/env bash
# Neovim's built-in LSP client against karvex-lint --lsp (neovim_test.lua),
# and the Vim syntax file of editors/vim (vim_syntax_test.lua), each on a copy
# of the fixture in a temporary folder.
#   neovim_test.sh KARVEX_LINT
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v nvim >/dev/null 2>&1; then
    echo "SKIP: nvim is not installed (Debian's neovim; scripts/install_deps.sh installs it)"
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/fixture.dat" "$work/KARVEXQN.DAT"
cd "$work"
HOME="$work" XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" XDG_STATE_HOME="$work" \
KARVEX_LINT="$1" KARVEX_SOURCE="$work/KARVEXQN.DAT" \
    timeout 120 nvim --headless -u NONE -i NONE -n -c "luafile $here/neovim_test.lua" </dev/null
cp "$here/fixture.dat" "$work/KARVEXQN.DAT"
HOME="$work" XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" XDG_STATE_HOME="$work" \
KARVEX_EDITORS="$here/../../editors" KARVEX_SOURCE="$work/KARVEXQN.DAT" \
    timeout 60 nvim --headless -u NONE -i NONE -n -c "luafile $here/vim_syntax_test.lua" </dev/null
