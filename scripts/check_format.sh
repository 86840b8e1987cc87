#!/usr/bin/env bash
# Checks the C++ style of .clang-format with clang-format 14, without
# reformatting the tree in one sweep:
#
#   scripts/check_format.sh              every file of scripts/formatted_files.txt
#                                        (those that follow the style whole) as
#                                        clang-format leaves it
#   scripts/check_format.sh --changed [BASE]
#                                        the lines changed since BASE (default
#                                        main) as clang-format leaves them
#   scripts/check_format.sh --update     writes the list anew: every tracked
#                                        C++ file that follows the style whole
#
# Exits 1 with the differences when a file or line does not follow it, 2 when
# clang-format 14 is missing (scripts/install_deps.sh installs it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
list=scripts/formatted_files.txt
format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check_format: $format is missing: run scripts/install_deps.sh" >&2
    exit 2
fi
cpp_files() { git ls-files -- '*.cpp' '*.hpp' '*.h'; }

case ${1:-} in
    --update)
        cpp_files | while read -r f; do
            "$format" --dry-run -Werror "$f" >/dev/null 2>&1 && echo "$f"
        done >"$list"
        echo "$(wc -l <"$list") files follow the style whole: $list"
        ;;
    --changed)
        base=${2:-main}
        diff_tool=${CLANG_FORMAT_DIFF:-clang-format-diff-14}
        out=$(git diff -U0 --no-color "$base" -- '*.cpp' '*.hpp' '*.h' | "$diff_tool" -p1 -binary "$(command -v "$format")")
        if [[ -n $out ]]; then
            echo "$out"
            echo "check_format: lines changed since $base do not follow .clang-format (the diff above)" >&2
            exit 1
        fi
        echo "check_format: the lines changed since $base follow .clang-format"
        ;;
    "")
        failed=0
        checked=0
        while read -r f; do
            [[ -z $f || ! -f $f ]] && continue
            checked=$((checked + 1))
            if ! "$format" --dry-run -Werror "$f" >/dev/null 2>&1; then
                "$format" "$f" | diff -u "$f" - || true
                failed=$((failed + 1))
            fi
        done <"$list"
        if [[ $failed -gt 0 ]]; then
            echo "check_format: $failed of $checked files no longer follow .clang-format (diffs above)" >&2
            exit 1
        fi
        echo "check_format: $checked files follow .clang-format"
        ;;
    *)
        echo "usage: $0 [--changed [BASE] | --update]" >&2
        exit 2
        ;;
esac
