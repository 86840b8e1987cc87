#!/usr/bin/env bash
# Installs what the Windows program's build and its tests under Wine need, when
# this machine lacks it (Debian packages): the mingw-w64 cross-compiler and
# Wine. Exits 0 when the tools are there (or have been installed), 1 with a
# message when they are missing and cannot be installed.
set -uo pipefail

have_cmd() { command -v "$1" >/dev/null 2>&1; }
tools_present() {
    have_cmd x86_64-w64-mingw32-g++ && have_cmd wine && have_cmd wineboot && have_cmd wineserver
}
tools_present && exit 0

packages=(mingw-w64 g++-mingw-w64-x86-64 wine wine64)
if ! have_cmd apt-get; then
    echo "install_windows_tools.sh: mingw-w64 or Wine is missing and this machine has no apt-get to install ${packages[*]}." >&2
    exit 1
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if have_cmd sudo && sudo -n true 2>/dev/null; then SUDO="sudo -n"; else
        echo "install_windows_tools.sh: mingw-w64 or Wine is missing and there are no root rights to install ${packages[*]}." >&2
        exit 1
    fi
fi
echo "Installing: ${packages[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get update -qq || ! $SUDO apt-get install -y -qq "${packages[@]}"; then
    echo "install_windows_tools.sh: installing ${packages[*]} failed." >&2
    exit 1
fi
if ! tools_present; then
    echo "install_windows_tools.sh: ${packages[*]} are installed but the tools are still missing." >&2
    exit 1
fi
