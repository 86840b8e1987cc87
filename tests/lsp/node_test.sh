#!/usr/bin/env bash
# The Node client of the protocol's reference libraries against a server.
#   node_test.sh NODE_MODULES -- COMMAND...   (e.g. karvex-lint --lsp, or wine karvex-lint.exe --lsp)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
modules="$(cd "$1" 2>/dev/null && pwd || echo "$1")"
shift
if ! command -v node >/dev/null 2>&1; then
    echo "SKIP: node is not installed (scripts/install_deps.sh installs npm and node)"
    exit 77
fi
if [ ! -d "$modules/vscode-languageserver-protocol" ]; then
    echo "SKIP: $modules lacks vscode-languageserver-protocol: run scripts/install_deps.sh"
    exit 77
fi
timeout 300 node "$here/node_client_test.js" "$modules" "$here/fixture.dat" "$@"
