#!/usr/bin/env bash
# Every command example of the README (its batch line and Commands sections) and of the
# manual page (EXAMPLES), run as written, in the order of the text, by one shell that
# starts where the text says: a folder holding examples/, as the checkout and the
# unpacked tarball do. An example's line is an indented line whose first word is
# brantel, cp or cd; one may end in "# exit N" when the README shows a failure, and every
# other must succeed without pointing at the usage ("Try 'brantel ..."). `brantel pick`
# needs a terminal and is left to the pick tests. The settings are the test's own.
# Usage: doc_examples_test.sh BRANTEL README MANPAGE EXAMPLES_DIR
#        doc_examples_test.sh --list README|MANPAGE   (prints LINE|EXIT|COMMAND)
set -uo pipefail

# The examples of FILE, one "LINE|EXIT|COMMAND" a line.
examples_of() { # FILE
    case $1 in
    *.md)
        awk '
            /^## / { inside = ($0 == "## The batch command line" || $0 == "## Commands") }
            inside && /^    (brantel|cp|cd) / {
                command = substr($0, 5); code = 0
                if (match(command, /# exit [0-9]+/)) {
                    code = substr(command, RSTART + 7, RLENGTH - 7) + 0
                    command = substr(command, 1, RSTART - 1)
                }
                sub(/ +$/, "", command)
                print NR "|" code "|" command
            }' "$1" ;;
    *)
        awk '
            /^\.SH / { inside = ($0 == ".SH EXAMPLES") }
            inside && /^\.nf/ { block = 1; next }
            inside && /^\.fi/ { block = 0; next }
            inside && block && /^(brantel|cp|cd) / {
                command = $0
                gsub(/\\-/, "-", command); gsub(/\\e/, "\\", command); gsub(/\\&/, "", command)
                print NR "|0|" command
            }' "$1" ;;
    esac
}

if [ "${1:-}" = --list ]; then
    examples_of "$2"
    exit 0
fi

brantel=$1 readme=$2 manpage=$3 examples=$4
source "$(dirname "$0")/../package/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cp "$brantel" "$work/bin/brantel"

# Runs the examples of FILE in a fresh folder that holds a copy of examples/.
run_examples() { # FILE
    local file=$1 name start script line code command n=0 got
    name=$(basename "$file")
    start=$work/$name.start
    rm -rf "$start" "$work/$name.err"
    mkdir -p "$start" "$work/$name.err"
    cp -r "$examples" "$start/examples"
    script=$work/$name.sh
    : >"$script"
    while IFS='|' read -r line code command; do
        case $command in "brantel pick"*) continue ;; esac
        n=$((n + 1))
        printf 'exec 2>%q\n%s\necho "%s $?" >&3\n' "$work/$name.err/$line" "$command" "$line" >>"$script"
    done < <(examples_of "$file")
    [ "$n" -gt 2 ] || fail "$name: only $n examples found"
    (cd "$start" && env PATH="$work/bin:$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
        timeout 120 sh "$script" 3>"$work/$name.codes" >/dev/null </dev/null)
    while IFS='|' read -r line code command; do
        case $command in "brantel pick"*) continue ;; esac
        got=$(awk -v l="$line" '$1 == l { print $2 }' "$work/$name.codes")
        if [ -z "$got" ]; then
            fail "$name:$line: not run (an example before it ended the shell): $command"
        elif [ "$got" != "$code" ]; then
            fail "$name:$line: exit $got, not $code: $command: $(head -c 600 "$work/$name.err/$line")"
        elif grep -q "Try 'brantel" "$work/$name.err/$line"; then
            fail "$name:$line: points at the usage: $command: $(head -c 600 "$work/$name.err/$line")"
        fi
    done < <(examples_of "$file")
}

rm -rf "$work/config" "$work/home"
mkdir -p "$work/home"
run_examples "$readme"
rm -rf "$work/config" "$work/home"
mkdir -p "$work/home"
run_examples "$manpage"

finish doc_examples_test
