#!/usr/bin/env bash
# The manual page brantel.1: it renders without a warning, and it documents every
# command and option that brantel's own help lists (each command's options under that
# command), and no command that brantel does not have.
# Usage: man_page_test.sh BRANTEL MANPAGE
set -uo pipefail
brantel=$1 page=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Rendering: groff with every warning, the check that package tools run, and mandoc's
# lint when it is installed.
warnings=$(groff -ww -man -z "$page" 2>&1) || fail "groff cannot render $page"
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || fail "man cannot render $page"
[ -z "$warnings" ] || fail "man warns: $warnings"
if command -v mandoc >/dev/null; then
    warnings=$(mandoc -Tlint -Wwarning "$page" 2>&1) || fail "mandoc warns: $warnings"
fi

# The page as text, one paragraph per line where it fits, without bold or underline.
text=$(groff -man -Tascii -rLL=250n -P-cbou "$page" 2>/dev/null)

# The text of section $1 (a heading at the left margin) up to the next one.
section() { printf '%s\n' "$text" | awk -v s="$1" '/^[A-Z]/ { on = ($0 == s) } on'; }

# The text of the COMMANDS entry of command $1 up to the next entry.
command_entry() {
    section COMMANDS | awk -v c="$1" '/^   [^ ]/ { on = ($1 == c) } on { print }'
}

# The options in text: words that start with one or two dashes.
options_in() { grep -oE -- '(^|[^[:alnum:]-])--?[a-z][a-z-]*' | sed 's/^[^-]*//' | sort -u; }

# True when option $1 stands as a word in the text on standard input.
has_option() { grep -qE -- "(^|[^[:alnum:]-])$1([^[:alnum:]-]|\$)"; }

help=$("$brantel" --help) || fail "brantel --help failed"
commands=$(printf '%s\n' "$help" |
    sed -n 's/^\(usage:\)\{0,1\} *brantel \([a-z][a-z]*\)\( .*\)\{0,1\}$/\2/p')
[ -n "$commands" ] || fail "no commands found in brantel --help"

for command in $commands; do
    entry=$(command_entry "$command")
    if [ -z "$entry" ]; then
        fail "no entry for the command '$command' under COMMANDS"
        continue
    fi
    # The options of its synopsis and of its option lines (every declared one).
    options=$("$brantel" "$command" --help |
        sed -E -n -e '1s/^usage: //p' -e '/^Options:$/,/^$/s/^  (-[^ ]+( [A-Z]+)?(, -[^ ]+)?).*/\1/p')
    for option in $(printf '%s\n' "$options" | options_in | grep -vxE -- '-h|--help|-q|--quiet'); do
        has_option "$option" <<<"$entry" ||
            fail "the entry of '$command' does not name its option $option"
    done
done

# Every entry is a command brantel has.
for entry in $(section COMMANDS | sed -n 's/^   \([^ ][^ ]*\).*/\1/p'); do
    grep -qx -- "$entry" <<<"$commands" ||
        fail "the page documents '$entry', which brantel --help does not list"
done

# The options of the batch line (the first usage line) under BATCH LINE, and every
# option of the whole help somewhere on the page.
batch=$(section "BATCH LINE")
for option in $(printf '%s\n' "$help" | sed -n '1p' | options_in); do
    has_option "$option" <<<"$batch" ||
        fail "BATCH LINE does not name the option $option"
done
for option in $(printf '%s\n' "$help" | options_in); do
    has_option "$option" <<<"$text" || fail "the page does not name $option"
done

# The batch line of SYNOPSIS is the one of the help, word for word.
help_batch=$(printf '%s\n' "$help" | sed -n '1s/^usage: *//p')
page_batch=$(section SYNOPSIS | sed -n 's/^ *\(brantel [^[ ]*,.*\)$/\1/p' | head -1)
[ "$page_batch" = "$help_batch" ] ||
    fail "the batch line of SYNOPSIS is '$page_batch', the help's is '$help_batch'"

# The sections a reader looks for.
for heading in NAME SYNOPSIS DESCRIPTION "BATCH LINE" COMMANDS OPTIONS "EXIT STATUS" \
    ENVIRONMENT FILES EXAMPLES; do
    grep -qx -- "$heading" <<<"$text" || fail "no section $heading"
done
grep -q 'XDG_CONFIG_HOME/brantel/' <<<"$(section FILES)" || fail "FILES does not name the per-user folder"

if ((failures > 0)); then
    echo "$failures problem(s) in $page"
    exit 1
fi
echo "$page renders cleanly and names every command and option"
