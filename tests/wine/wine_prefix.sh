# The Wine test scripts' common start, sourced by each of them:
#   abs PATH         the path from the root, whatever the directory
#   new_prefix NAME  a fresh temporary folder $root holding the prefix
#                    $WINEPREFIX, with Wine quiet and no display to reach
abs() { (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")"); }

new_prefix() {
    root="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
    export WINEPREFIX="$root/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
}
