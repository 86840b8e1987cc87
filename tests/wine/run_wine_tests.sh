#!/usr/bin/env bash
# Runs the Windows program under Wine and checks it against the shell's rules
# and against the Linux program.
#
#   run_wine_tests.sh --exe KARVEX.EXE --driver DRIVER.EXE --rules PLATFORM_RULES.EXE
#                     --linux KARVEX [--decks DIR] [--keep]
#
# Every case runs in a directory of its own, laid out twice from the same
# files: once for karvex.exe (started by the driver with the exact argument
# text) and, for cases whose argument text the Linux program takes as raw
# text, once for the Linux program. A case passes when
#   - the program ended with status 0; while a box was up it had one hidden
#     window of class "KarVexClass" with the WS_OVERLAPPEDWINDOW style and
#     class style 3, no title; every box had only an OK button, no
#     owner, and an icon exactly when its caption is not one of the two plain
#     boxes ("Command Line:", "Error reading KarVex system command line");
#   - its boxes are the expected ones, where the case names them;
#   - its boxes, as "[caption] text", are the Linux program's lines on
#     standard error, and every file of its directory equals the Linux
#     program's with "\r\n" for "\n" (files the run left as they were laid
#     out must be unchanged);
#   - for a case without a Linux run, its directory is as it was laid out.
# In argument texts and expected boxes, @DIR@ stands for the case directory.
# Prints one PASS or FAIL line per check and ends with "N passed, M failed";
# the exit status is 1 when any check failed.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
exe="" driver="" rules="" linux="" decks="" keep=0
while [ $# -gt 0 ]; do
    case "$1" in
        --exe) exe="$2"; shift 2 ;;
        --driver) driver="$2"; shift 2 ;;
        --rules) rules="$2"; shift 2 ;;
        --linux) linux="$2"; shift 2 ;;
        --decks) decks="$2"; shift 2 ;;
        --keep) keep=1; shift ;;
        *) echo "run_wine_tests.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
for f in "$exe" "$driver" "$rules" "$linux"; do
    if [ ! -f "$f" ]; then
        echo "run_wine_tests.sh: missing program '$f' (need --exe, --driver, --rules, --linux)" >&2
        exit 2
    fi
done
. "$(dirname "$0")/wine_prefix.sh"
exe="$(abs "$exe")" driver="$(abs "$driver")" rules="$(abs "$rules")" linux="$(abs "$linux")"
# The cases are laid out from other directories: the decks by their full path.
if [ -n "$decks" ]; then
    decks="$(cd "$decks" && pwd)" || { echo "run_wine_tests.sh: no decks directory" >&2; exit 2; }
fi

new_prefix karvex-wine
log="$root/wine.log"

passed=0
failed=0
pass() {
    passed=$((passed + 1))
    echo "PASS $1"
}
fail() {
    failed=$((failed + 1))
    echo "FAIL $1"
    shift
    local line
    for line in "$@"; do printf '%s\n' "$line" | sed 's/^/    /'; done
}

# Stops this prefix's Wine server and removes the test files, unless they are
# to be kept or a check failed.
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    if [ "$failed" -eq 0 ] && [ "$keep" -eq 0 ]; then rm -rf "$root"; fi
}
trap cleanup EXIT
start_seconds=$SECONDS

# The closing lines: where the files are kept, how long it took, the counts.
summary() {
    if [ "$failed" -ne 0 ] || [ "$keep" -ne 0 ]; then echo "Wine test files kept in $root"; fi
    echo "The Wine tests took $((SECONDS - start_seconds)) s"
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# A Linux path as Wine names it: the root is drive Z:.
winpath() {
    local p="$1"
    printf 'Z:%s' "${p//\//\\}"
}

# The prefix: made fresh, with the null graphics driver so that no display is
# needed; the server is stopped so that the setting takes.
echo "== Making the Wine prefix in $WINEPREFIX"
if ! wineboot -i >>"$log" 2>&1; then
    fail "wine prefix" "wineboot -i failed; see $log"
    summary
    exit 1
fi
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$log" 2>&1
wineserver -k >>"$log" 2>&1 || true
wineserver -w >>"$log" 2>&1 || true

# ---------------------------------------------------------------- the cases
names=()
declare -A args_of mode_of expect_of

# add_case NAME MODE ARGS [EXPECTED-BOX...]
#   MODE: "linux" (also run by the Linux program) or "alone" (Windows only).
#   The case directory is laid out by the function setup_NAME when it exists,
#   else it stays empty.
add_case() {
    local name="$1" mode="$2" args="$3"
    shift 3
    names+=("$name")
    args_of[$name]="$args"
    mode_of[$name]="$mode"
    if [ $# -gt 0 ]; then
        expect_of[$name]="$(printf '%s\n' "$@")"
    fi
}

src="$here/sources"
usage='KARVEX ".\karvexqn.dat" karvexqn.rpn karvexqn.ctx'
usage_args='".\KARVEXQN.DAT" karvexqn.rpn karvexqn.ctx'
lower_args='".\karvexqn.dat" karvexqn.rpn karvexqn.ctx'
cmdline_caption='Error reading KarVex system command line'
line80() { printf '%-80s' "$1"; }
long_args="\"$(printf 'L%.0s' $(seq 1 300))\" a b"

setup_source() { cp "$src/EQUATIONS.DAT" KARVEXQN.DAT; }

# The shell's boxes.
setup_usage_empty() { setup_source; }
add_case usage_empty linux "" "box|none|ok|none|Command Line:|$usage"
setup_usage_blanks() { setup_source; }
add_case usage_blanks alone $'   \t  ' "box|none|ok|none|Command Line:|$usage"
setup_one_word() { setup_source; }
add_case one_word linux '"./K.DAT"' "box|none|ok|none|$cmdline_caption|\"./K.DAT\""
setup_two_words() { setup_source; }
add_case two_words linux '"only" two' "box|none|ok|none|$cmdline_caption|\"only\" two"
add_case quoted_path_alone linux '".\KARVEXQN.DAT"' "box|none|ok|none|$cmdline_caption|\".\\KARVEXQN.DAT\""
add_case too_long linux "$long_args" "box|none|ok|none|$cmdline_caption|${long_args:0:259}"
setup_probe_fails() { setup_source; }
add_case probe_fails linux '".\NOSUCH.DAT" a b' \
    "box|icon|ok|none|Error|Could not open file .\\NOSUCH.DAT for reading"
add_case no_such_directory linux '"@DIR@\no\such\KARVEXQN.DAT" a b' \
    "box|icon|ok|none|Error|Could not open file @DIR@\\no\\such\\KARVEXQN.DAT for reading" \
    "box|icon|ok|none|Error changing directory|@DIR@\\no\\such\\"
setup_unquoted_path() { mkdir sub && cp "$src/EQUATIONS.DAT" sub/KARVEXQN.DAT; }
add_case unquoted_path alone 'sub\KARVEXQN.DAT a b' \
    "box|icon|ok|none|Error|Could not open file  for reading" \
    "box|icon|ok|none|Error changing directory|"
setup_bare_file_name() { setup_source; }
add_case bare_file_name linux '"KARVEXQN.DAT" a b' "box|icon|ok|none|Error changing directory|"
add_case missing_source linux "$usage_args" \
    "box|icon|ok|none|Error|Could not open file .\\KARVEXQN.DAT for reading" \
    "box|icon|ok|none|Est Sys Msg|$(line80 ' Error openning KARVEXQN.DAT.  Error code=     2')"
setup_missing_source_keeps_outputs() {
    printf 'earlier library\n' >KARVEXQN.RPN
    printf 'earlier copy\n' >KARVEXQN.CTX
}
add_case missing_source_keeps_outputs linux '"@DIR@\KARVEXQN.DAT" a b' \
    "box|icon|ok|none|Error|Could not open file @DIR@\\KARVEXQN.DAT for reading" \
    "box|icon|ok|none|Est Sys Msg|$(line80 ' Error openning KARVEXQN.DAT.  Error code=     2')"

# Where the compiler runs.
setup_usage_line_itself() { setup_source; }
add_case usage_line_itself linux "$lower_args"
setup_drive_path() { mkdir src && cp "$src/EQUATIONS.DAT" src/KARVEXQN.DAT; }
add_case drive_path linux '"@DIR@\src\KARVEXQN.DAT" karvexqn.rpn karvexqn.ctx'
setup_forward_slashes() { setup_drive_path; }
add_case forward_slashes linux '"src/KARVEXQN.DAT" karvexqn.rpn karvexqn.ctx'
setup_blank_in_quotes() { mkdir "dir with blank" && cp "$src/EQUATIONS.DAT" "dir with blank/KARVEXQN.DAT"; }
add_case blank_in_quotes linux '"dir with blank\KARVEXQN.DAT"'
setup_lower_case_source() { cp "$src/EQUATIONS.DAT" karvexqn.dat; }
add_case lower_case_source linux "$lower_args"

# Whole runs: every source of sources/, and variants of them.
for f in "$src"/*.DAT; do
    base="$(basename "$f" .DAT)"
    name="source_$(printf '%s' "$base" | tr 'A-Z' 'a-z')"
    eval "setup_$name() { cp '$f' KARVEXQN.DAT; }"
    add_case "$name" linux "$usage_args"
done
setup_diag_log() { setup_source; : >DIAG.FIL; }
add_case diag_log linux "$usage_args"
setup_diag_log_failed_run() { cp "$src/HEADER_ERRORS.DAT" KARVEXQN.DAT; : >DIAG.FIL; }
add_case diag_log_failed_run linux "$usage_args"
setup_crlf_source() { perl -pe 's/\n/\r\n/' "$src/EQUATIONS.DAT" >KARVEXQN.DAT; }
add_case crlf_source linux "$usage_args"
setup_stale_outputs() {
    cp "$src/HEADER_ERRORS.DAT" KARVEXQN.DAT
    printf 'old library\n' >KARVEXQN.RPN
    printf 'old copy\n' >KARVEXQN.CTX
    printf 'old report\n' >KARVEXQN.REP
    printf 'old errors\n' >KARVEXQN.ERR
    printf 'old scratch\n' >'TMP$FIL'
}
add_case stale_outputs linux "$usage_args"
setup_stale_outputs_good_run() { setup_stale_outputs; cp "$src/EQUATIONS.DAT" KARVEXQN.DAT; }
add_case stale_outputs_good_run linux "$usage_args"
# A killed run's library and directory copy under their working names: the
# next run removes them and puts its own under the library's names.
setup_killed_run_left_work() {
    setup_source
    printf 'a killed run\047s library\n' >'TMP$RPN'
    printf 'a killed run\047s copy\n' >'TMP$CTX'
    printf 'old scratch\n' >'TMP$FIL'
}
add_case killed_run_left_work linux "$usage_args"
if [ -f "$here/../../examples/KARVEXQN.DAT" ]; then
    setup_example() { cp "$here/../../examples/KARVEXQN.DAT" KARVEXQN.DAT; }
    add_case example linux "$usage_args"
fi
if [ -n "$decks" ] && [ -d "$decks" ]; then
    for d in "$decks"/*/; do
        [ -d "$d" ] || continue
        name="deck_$(basename "$d")"
        eval "setup_$name() { (cd '$d' && tar cf - --exclude=./expected .) | tar xf -; }"
        add_case "$name" linux "$usage_args"
    done
fi

# ------------------------------------------------------------- lay out, run
mkdir -p "$root/setup" "$root/win" "$root/lin" "$root/err" "$root/out"
cases_file="$root/cases.txt"
: >"$cases_file"
for name in "${names[@]}"; do
    mkdir "$root/setup/$name"
    if declare -F "setup_$name" >/dev/null && ! (cd "$root/setup/$name" && "setup_$name"); then
        fail "$name" "its files could not be laid out"
    fi
    cp -a "$root/setup/$name" "$root/win/$name"
    windir="$(winpath "$root/win/$name")"
    a="${args_of[$name]//@DIR@/$windir}"
    a="$(printf '%s' "$a" | perl -pe 's/([%\t\r\n])/sprintf("%%%02X", ord($1))/ge')"
    printf '%s\t%s\t%s\n' "$name" "$windir" "$a" >>"$cases_file"
done

echo "== Running ${#names[@]} cases of karvex.exe under Wine"
started=$(date +%s.%N)
wine "$driver" "$(winpath "$exe")" "$(winpath "$cases_file")" "$(winpath "$root/transcript.txt")" >>"$log" 2>&1
driver_status=$?
ended=$(date +%s.%N)
echo "   (the driver took $(perl -e "printf '%.1f', $ended - $started") s)"
if [ $driver_status -ne 0 ] || [ ! -f "$root/transcript.txt" ]; then
    fail "driver" "the driver ended with status $driver_status; see $log"
fi
[ -f "$root/transcript.txt" ] || : >"$root/transcript.txt"
perl -ne 'if (/^case\|(.*)$/) { close(O); open(O, ">", "'"$root"'/out/$1.win") or die; next } print O $_' \
    "$root/transcript.txt"

for name in "${names[@]}"; do
    [ "${mode_of[$name]}" = linux ] || continue
    cp -a "$root/setup/$name" "$root/lin/$name"
    a="${args_of[$name]//@DIR@/$root/lin/$name}"
    if [ -z "$a" ]; then
        (cd "$root/lin/$name" && "$linux" 2>"$root/err/$name")
    else
        (cd "$root/lin/$name" && "$linux" "$a" 2>"$root/err/$name")
    fi
    echo $? >"$root/err/$name.status"
done

# ----------------------------------------------------------------- checking
unescape() { perl -pe 's/%([0-9A-Fa-f]{2})/chr(hex($1))/ge'; }

# The problems of a directory against the one it is compared with; empty
# when they agree. $3 is "crlf" when files the run wrote must be the other
# side's with "\r\n" for "\n".
compare_tree() {
    local got="$1" want="$2" how="$3" setup="$4" problems="" f
    local got_list want_list
    got_list="$(cd "$got" && find . -type f | sort)"
    want_list="$(cd "$want" && find . -type f | sort)"
    if [ "$got_list" != "$want_list" ]; then
        problems+="files differ: windows [$(echo $got_list)] linux/laid out [$(echo $want_list)]"$'\n'
    fi
    while IFS= read -r f; do
        [ -n "$f" ] && [ -f "$want/$f" ] || continue
        if [ "$how" = crlf ] && ! { [ -f "$setup/$f" ] && cmp -s "$want/$f" "$setup/$f"; }; then
            if ! perl -0777 -pe 's/\n/\r\n/g' "$want/$f" | cmp -s - "$got/$f"; then
                problems+="$f differs from the Linux program's with CRLF line ends"$'\n'
            fi
        elif ! cmp -s "$want/$f" "$got/$f"; then
            problems+="$f was changed"$'\n'
        fi
    done <<<"$got_list"
    printf '%s' "$problems"
}

for name in "${names[@]}"; do
    problems=()
    out="$root/out/$name.win"
    windir="$(winpath "$root/win/$name")"
    if [ ! -f "$out" ]; then
        fail "$name" "no transcript for this case"
        continue
    fi
    last="$(tail -n 1 "$out")"
    [ "$last" = "exit|0" ] || problems+=("ended with '$last', not exit|0")
    boxes="$(grep '^box|' "$out" || true)"
    if [ -n "$boxes" ]; then
        window="$(grep '^window|' "$out" || true)"
        [ "$window" = "window|1|hidden|overlapped|3|" ] ||
            problems+=("shell window '$window', expected window|1|hidden|overlapped|3|")
    fi
    while IFS='|' read -r _ icon buttons owner caption _; do
        [ -n "$icon" ] || continue
        caption="$(printf '%s' "$caption" | unescape)"
        want_icon=icon
        if [ "$caption" = "Command Line:" ] || [ "$caption" = "$cmdline_caption" ]; then want_icon=none; fi
        [ "$icon" = "$want_icon" ] || problems+=("box '$caption': icon $icon, expected $want_icon")
        [ "$buttons" = ok ] || problems+=("box '$caption': buttons $buttons, expected ok")
        [ "$owner" = none ] || problems+=("box '$caption': owner $owner, expected none")
    done <<<"$boxes"
    shown="$(printf '%s\n' "$boxes" | unescape | W="$windir" perl -pe 's/\Q$ENV{W}\E/\@DIR\@/g')"
    if [ -n "${expect_of[$name]+set}" ] && [ "$shown" != "${expect_of[$name]}" ]; then
        problems+=("boxes:" "$shown" "expected:" "${expect_of[$name]}")
    fi
    if [ "${mode_of[$name]}" = linux ]; then
        lindir="$root/lin/$name"
        [ "$(cat "$root/err/$name.status")" = 0 ] || problems+=("the Linux program ended with status $(cat "$root/err/$name.status")")
        as_lines="$(printf '%s\n' "$shown" | perl -ne 'print "[$3] $4\n" if /^box\|([^|]*)\|([^|]*)\|[^|]*\|([^|]*)\|(.*)$/')"
        linux_lines="$(L="$lindir" perl -pe 's/\Q$ENV{L}\E/\@DIR\@/g' "$root/err/$name")"
        [ "$as_lines" = "$linux_lines" ] || problems+=("boxes as lines:" "$as_lines" "Linux program's lines:" "$linux_lines")
        tree="$(compare_tree "$root/win/$name" "$lindir" crlf "$root/setup/$name")"
    else
        tree="$(compare_tree "$root/win/$name" "$root/setup/$name" same "$root/setup/$name")"
    fi
    while IFS= read -r t; do [ -n "$t" ] && problems+=("$t"); done <<<"$tree"
    if [ ${#problems[@]} -eq 0 ]; then pass "$name"; else fail "$name" "${problems[@]}"; fi
done

# The shell's own word count, path split and probe text against the Windows
# run-time library's.
echo "== The shell's rules against the Windows run-time library"
wine "$rules" >"$root/rules.txt" 2>>"$log"
rules_status=$?
while IFS= read -r line; do
    line="${line%$'\r'}"
    case "$line" in
        ok\|*) pass "rules ${line#ok|}" ;;
        FAIL\|*) fail "rules ${line#FAIL|}" ;;
    esac
done <"$root/rules.txt"
if [ $rules_status -ne 0 ] && ! grep -q '^FAIL' "$root/rules.txt"; then
    fail "rules" "platform_rules ended with status $rules_status; see $log"
fi
grep -q '^ok|' "$root/rules.txt" || fail "rules" "platform_rules checked nothing"

summary
