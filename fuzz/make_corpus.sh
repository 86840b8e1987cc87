#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets in fuzz/corpus/<target>/ from the
# example and test deck sources and from the hand-made statements and cards
# below. Each seed is named by the SHA-1 of its content, as libFuzzer names
# its own, so running this again adds only what is new.
#   whole_run:          each source file as it is
#   compile_statement:  a scan-length byte (0: 72, 1: 144), then the statement
#                       text: columns 8-80 of an expression card, or columns
#                       8-79 of it and of its continuation card
#   header_card:        a saved-identification byte (0: none yet), then the card
#   faulted_run:        two bytes that choose the failing operation, then a
#                       source file
#   runtime:            the library each source compiles to (by the karvex of
#                       KARVEX, default build/ci/karvex; left out when there is
#                       none), as the Linux build writes it and with "\r\n"
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/corpus

seed() {  # seed TARGET: the content on standard input
    local tmp
    tmp=$(mktemp)
    cat >"$tmp"
    mkdir -p "$out/$1"
    mv "$tmp" "$out/$1/$(sha1sum "$tmp" | cut -c1-40)"
}

sources=(examples/KARVEXQN.DAT)
for f in tests/decks/*/KARVEXQN.DAT; do [ -f "$f" ] && sources+=("$f"); done

hand_sources=(
$'D1001D PUMP HEAD          I-P MAX=500\nD1001E AREA*DIA\nD1001F *HEAD\nL1001D LINE SIZE I-P MAX=SCH40\nL1001E DIA*DENS\n'
$'D1001D PUMP HEAD I-P\nD1001E AREA*DIA\nD1001F *HEAD\nD1001F *DIA\n'
$'D1001D PUMP HEAD I-P\n\nD1001E AREA\n'
$'L1001D LINE MIN=5 I-P\nL1001E DIA\nD9999D LAST METRIC\nD9999E CALC\n'
$'D1000D A I-P\r\nD1000E (A+B)*-C**2/SQRT(D)\r\n'
)

for f in "${sources[@]}"; do seed whole_run <"$f"; done
for s in "${hand_sources[@]}"; do printf '%s' "$s" | seed whole_run; done
# Each source with the failing operation early, in the middle and late.
for f in "${sources[@]}"; do
    for choice in '\003\000' '\100\000' '\377\001'; do
        { printf "$choice"; cat "$f"; } | seed faulted_run
    done
done

# Statements and header cards of every source.
all_cards() {
    for f in "${sources[@]}"; do tr -d '\r' <"$f"; done
    for s in "${hand_sources[@]}"; do printf '%s' "$s" | tr -d '\r'; done
}
statement_of() {  # statement_of CARD [CONTINUATION]
    local e f
    e=$(printf '%-80s' "$1")
    if [ $# -eq 1 ]; then
        printf '\0%s' "${e:7:73}"
    else
        f=$(printf '%-80s' "$2")
        printf '\1%s%s' "${e:7:72}" "${f:7:72}"
    fi
}
pending=""
while IFS= read -r card || [ -n "$card" ]; do
    type="${card:5:1}"
    if [ "$type" = "F" ] && [ -n "$pending" ]; then
        statement_of "$pending" "$card" | seed compile_statement
        pending=""
        continue
    fi
    [ -n "$pending" ] && statement_of "$pending" | seed compile_statement
    pending=""
    case "$type" in
        E) pending="$card" ;;
        D) printf '\0%s' "$card" | seed header_card ;;
    esac
done < <(all_cards)
[ -n "$pending" ] && statement_of "$pending" | seed compile_statement

hand_statements=(
    "AREA * (DIA+2.5)" "LIQ:-DENS * SQRT(2 * HEAD)/3.5" "A ** B ** C" "-A ** 2" "SQRT(A) ** 2"
    "(GAS:A)+B" "(LIQ:GAS:A)*B" "SLR:(STM:DENS+1)" "CALC" "2*CALC" "CALC*2" "ALOG10(A)" "ALOG(EXP(2))"
    "12345678" ".5+5." "(((((((((A)))))))))" "LIQ:LIQ:LIQ:LIQ:LIQ:LIQ:LIQ:LIQ:LIQ:A"
    "AREA+CAP+DENS+DIA+DUTY+HEAD+HGT+LTH+POWER" "1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19"
    "-A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A"
    "a+?" "1E5" "A)" "(A" "A+" "ABCDEFGHI" "1.2.3" "A.B" "XYZ:A" "DENS ITY" "1 000"
)
for s in "${hand_statements[@]}"; do printf '\0%s' "$s" | seed compile_statement; done
printf '\1%-72s%s' "A+DEN" "S*2" | seed compile_statement
printf '\1%-71s**%s' "A" "B" | seed compile_statement

hand_cards=(
    "D1002D PIPE FLOW METRIC MIN=5 MAX=90" "L1001D LINE MIN=5 I-P" "D1001D P I-P MIN=1.5"
    "L1002D X METRIC MAX=12AB" "L1002D X METRIC MAX=A12" "D1002D X METRIC MAX=A12" "D1001D NAME MAX= I-P"
    "D 101D PUMP I-P" "D+999D PUMP I-P" "D-001D PUMP I-P" "D    D PUMP I-P" "D10.1D PUMP I-P" "X1001D PUMP I-P"
    "D9999D VERYLONGNAMEVERYLONGNAMEVERYLONGNAME METRIC" "D1001D I-P BEFORE METRIC" "D1001DMIN=12345678 I-P"
    "D1001D MIN=123456789 METRIC" "D1001D NO UNIT MAX=7"
    "D1001D                                                                 I-P MIN=12"
)
for c in "${hand_cards[@]}"; do printf '\0%s' "$c" | seed header_card; done
printf '\1%s' "D1002D SECOND AFTER A HEADER I-P" | seed header_card
printf '\2%s' "L1003D AFTER AN EXPRESSION METRIC MAX=SCH40" | seed header_card

# The libraries the sources compile to, in both framings.
karvex="${KARVEX:-build/ci/karvex}"
if [ -x "$karvex" ]; then
    karvex="$(cd "$(dirname "$karvex")" && pwd)/$(basename "$karvex")"
    work=$(mktemp -d)
    for f in "${sources[@]}"; do
        cp "$f" "$work/KARVEXQN.DAT"
        (cd "$work" && "$karvex" ./KARVEXQN.DAT karvexqn.rpn karvexqn.ctx >/dev/null 2>&1) || true
        if [ -f "$work/KARVEXQN.RPN" ]; then
            seed runtime <"$work/KARVEXQN.RPN"
            sed 's/$/\r/' "$work/KARVEXQN.RPN" | seed runtime
        fi
        rm -f "$work"/KARVEXQN.*
    done
    rm -rf "$work"
fi

for t in whole_run compile_statement header_card faulted_run runtime; do
    echo "$t: $(ls "$out/$t" | wc -l) seeds"
done
