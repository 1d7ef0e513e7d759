#!/usr/bin/env bash
# Two runs of `set` on two set-ups of one DDR configuration file at the same moment,
# round after round: counts the edits whose run said they were made, those of them the
# file does not hold afterwards (lost: must be 0), and the runs that were refused.
#
# usage: tools/edit-race.sh ROUNDS COMMAND...
#   tools/edit-race.sh 300 build/native/src/brantel
#   WINEPREFIX=... tools/edit-race.sh 300 wine build/mingw/src/Brantel.com
# Exits 1 when an edit was lost or a run gave an exit code other than 0 or 1.
set -u
rounds=$1
shift
command=("$@")
# A relative program path stays valid in the work folder.
for i in "${!command[@]}"; do
    [ -e "${command[$i]}" ] && command[$i]=$(cd "$(dirname "${command[$i]}")" && pwd)/$(basename "${command[$i]}")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
made=0 lost=0 refused=0 odd=0
for round in $(seq 1 "$rounds"); do
    printf '[DDR_CONFIG_0001]\r\nDDR_NAME=One\r\nDDR_MODE=1\r\n[DDR_CONFIG_0002]\r\nDDR_NAME=Two\r\nDDR_MODE=2\r\n' \
        >"$work/race.ini"
    (cd "$work" && timeout 120 "${command[@]}" set DDR_CONFIG_0001 DDR_MRS=$round --config race.ini \
        >/dev/null 2>"$work/err1") &
    first=$!
    (cd "$work" && timeout 120 "${command[@]}" set DDR_CONFIG_0002 DDR_MRS=$round --config race.ini \
        >/dev/null 2>"$work/err2") &
    second=$!
    wait $first
    rc1=$?
    wait $second
    rc2=$?
    n=1
    for rc in $rc1 $rc2; do
        section=$(printf 'DDR_CONFIG_%04d' $n)
        if [ "$rc" = 0 ]; then
            made=$((made + 1))
            # The section's own lines, up to the next header.
            if ! awk -v s="[$section]" -v v="DDR_MRS=$round" \
                '{ sub(/\r$/, "") } /^\[/ { on = ($0 == s) } on && $0 == v { found = 1 } END { exit !found }' \
                "$work/race.ini"; then
                lost=$((lost + 1))
                echo "round $round: the edit of $section was reported made and is not in the file"
            fi
        elif [ "$rc" = 1 ]; then
            refused=$((refused + 1))
            echo "round $round: $section refused: $(cat "$work/err$n")"
        else
            odd=$((odd + 1))
            echo "round $round: $section: exit code $rc: $(cat "$work/err$n")"
        fi
        n=$((n + 1))
    done
done
echo "$rounds rounds: $made edits reported made, $lost of them lost, $refused runs refused, $odd other exit codes"
[ "$lost" = 0 ] && [ "$odd" = 0 ]
