#!/usr/bin/env bash
# The shell completion of brantel as a person sees it: a real interactive bash (with
# bash-completion) or zsh (with compinit) in tmux, with the completion file of
# packaging/completions loaded; keys are typed and the screen is read back.
# Usage: completion_test.sh bash|zsh BRANTEL COMPLETIONS_DIR EXAMPLES_DIR
set -uo pipefail
[ -n "${BRANTEL_COMPLETION_DEBUG:-}" ] && set -x
shell=$1
brantel=$(realpath "$2") completions=$(realpath "$3") examples=$(realpath "$4")

work=$(mktemp -d /tmp/brantel-completion-XXXXXX)
socket=brantel-completion-$$-$shell
cleanup() {
    tmux -L "$socket" kill-server >/dev/null 2>&1
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
    rm -rf "$work"
}
trap cleanup EXIT

# A private copy of brantel that remembers the example file, and a second DDR
# configuration file with a set-up of its own, for --config on the command line.
mkdir -p "$work/bin" "$work/home"
cp "$brantel" "$work/bin/brantel"
printf '[BrantelCfgFile]\r\nPath=%s\r\n' "$examples/ddr_config.ini" >"$work/bin/BrantelCfg.ini"
printf '[DDR_CONFIG_0042]\nDDR_NAME=Only Here\nDDR_MODE=1\n' >"$work/other.ini"
: >"$work/a.bin"

case $shell in
    bash)
        start=(bash --norc --noprofile -i)
        setup="source /usr/share/bash-completion/bash_completion; source '$completions/brantel.bash'; bind 'set show-all-if-ambiguous on'; bind 'set completion-query-items 0'; bind 'set page-completions off'"
        ;;
    zsh)
        start=(zsh -f -i)
        setup="fpath=('$completions' \$fpath); autoload -Uz compinit; compinit -u -D"
        ;;
    *)
        echo "unknown shell $shell" >&2
        exit 2
        ;;
esac

tmux -L "$socket" new-session -d -x 200 -y 50 -c "$work" \
    env -i HOME="$work/home" TERM=xterm PATH="$work/bin:/usr/bin:/bin" LANG=C.UTF-8 "${start[@]}"
tmux -L "$socket" send-keys -l "PS1='$ '; $setup; cd '$work'; clear"
tmux -L "$socket" send-keys Enter

failures=0
# The screen, trailing blanks kept (a completed word ends in one).
screen() { tmux -L "$socket" capture-pane -p -N; }

# Waits (up to 20 s, for a busy machine) until the screen shows a line matching the
# extended regular expression $1.
wait_for() {
    local i
    for ((i = 0; i < 200; i++)); do
        screen | grep -qE -- "$1" && return 0
        sleep 0.1
    done
    return 1
}

wait_for '^\$ $' || {
    echo "the shell did not start:"
    screen
    exit 1
}

# Types $1 on an empty line, presses Tab and expects a line matching $2 on the screen.
expect_completion() {
    local typed=$1 pattern=$2
    tmux -L "$socket" send-keys C-u C-l
    wait_for '^\$ $' || true
    tmux -L "$socket" send-keys -l "$typed"
    tmux -L "$socket" send-keys Tab
    if ! wait_for "$pattern"; then
        echo "FAIL ($shell): '$typed' + Tab: nothing matches /$pattern/ on the screen:"
        screen | sed '/^$/d; s/^/    /'
        failures=$((failures + 1))
    fi
}

# A regular expression for the text $1 as it stands.
literal() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|/]/\\&/g'; }

# A command, also after a global option; an option of a command; set-up names (display
# names and section names) of the remembered file and of the --config file given on the
# command line being completed, before or after the command; the batch line's section.
expect_completion 'brantel ch' '^\$ brantel check $'
expect_completion 'brantel --quiet re' '^\$ brantel --quiet read $'
expect_completion 'brantel check --j' '^\$ brantel check --json $'
expect_completion 'brantel show DDR2\ 64' '^\$ brantel show DDR2\\ 64MB\\ 400MHz\\ x16 $'
expect_completion 'brantel write LPDD' '^\$ brantel write LPDDR2\\ 128MB\\ 533MHz\\ x32 $'
expect_completion 'brantel show DDR_CONFIG_00' '(^|[[:space:]])DDR_CONFIG_0012([[:space:]]|$)'
expect_completion 'brantel --config other.ini show O' \
    '^\$ brantel --config other.ini show Only\\ Here $'
expect_completion 'brantel show --config other.ini DDR' \
    '^\$ brantel show --config other.ini DDR_CONFIG_0042 $'
# The --opt=VALUE form, before and after the command word: its value completes, and it
# takes no operand's place.
expect_completion 'brantel --config=oth' '^\$ brantel --config=other\.ini $'
expect_completion 'brantel list --config=oth' '^\$ brantel list --config=other\.ini $'
expect_completion 'brantel --encoding=' '(^|[[:space:]])auto[[:space:]]+gbk[[:space:]]+utf-8([[:space:]]|$)'
expect_completion 'brantel list --encoding=' '(^|[[:space:]])auto[[:space:]]+gbk[[:space:]]+utf-8([[:space:]]|$)'
expect_completion 'brantel show --encoding=u' '^\$ brantel show --encoding=utf-8 $'
expect_completion 'brantel --config=other.ini show O' \
    '^\$ brantel --config=other\.ini show Only\\ Here $'
expect_completion 'brantel show --config=other.ini O' \
    '^\$ brantel show --config=other\.ini Only\\ Here $'
expect_completion 'brantel write --config=other.ini --first=a.bin DDR' \
    '^\$ brantel write --config=other\.ini --first=a\.bin DDR_CONFIG_0042 $'
expect_completion 'brantel write DDR_CONFIG_0004 --first=a.' \
    '^\$ brantel write DDR_CONFIG_0004 --first=a\.bin $'
expect_completion 'brantel pick --second=a.' '^\$ brantel pick --second=a\.bin $'
expect_completion 'brantel import a.bin --section=DDR_CONFIG_025' \
    '(^|[[:space:]])DDR_CONFIG_0256([[:space:]]|$)'
expect_completion 'brantel a.bin,a.bin,DDR_CONFIG_0004, --config=oth' \
    '^\$ brantel a\.bin,a\.bin,DDR_CONFIG_0004, --config=other\.ini $'
expect_completion 'brantel a.bin,a.bin,DDR_CONFIG_0004' '^\$ brantel a\.bin,a\.bin,DDR_CONFIG_0004,$'
expect_completion 'brantel set DDR_CONFIG_0004 DDR_PHY_C' \
    '^\$ brantel set DDR_CONFIG_0004 DDR_PHY_CTRL=$'
expect_completion 'brantel import a.bin --section DDR_CONFIG_025' \
    '(^|[[:space:]])DDR_CONFIG_0256([[:space:]]|$)'
expect_completion 'brantel write DDR_CONFIG_0004 --first a.' \
    '^\$ brantel write DDR_CONFIG_0004 --first a\.bin $'

# help's COMMAND is a command word; set's KEY= a register key; import's --section a
# section name; read's --second is a flag, so a file name follows it.
expect_completion 'brantel help sh' '^\$ brantel help show $'
expect_completion 'brantel set DDR_CONFIG_0004 DDR_M' '(^|[[:space:]])DDR_MRS=?([[:space:]]|$)'
expect_completion 'brantel read --second a.' '^\$ brantel read --second a\.bin $'

# Every command of 'brantel --help' completes, and every long option that the option
# lines of 'brantel COMMAND --help' name (made from the command's declarations, those
# left out of the synopsis too) is offered after "--", so the completion cannot drift.
help=$("$brantel" --help)
commands=$(printf '%s\n' "$help" | sed -n 's/^\(usage:\)\{0,1\} *brantel \([a-z][a-z]*\)\( .*\)\{0,1\}$/\2/p')
[ -n "$commands" ] || {
    echo "FAIL: no commands found in brantel --help"
    exit 1
}
for command in $commands; do
    expect_completion "brantel $command" "^\\$ brantel $command \$"
    option_lines=$("$brantel" "$command" --help | sed -E -n '/^Options:$/,/^$/s/^  (-[^ ]+(, -[^ ]+)?).*/\1/p')
    [ -n "$option_lines" ] || {
        echo "FAIL: no option lines in brantel $command --help"
        failures=$((failures + 1))
    }
    for option in $(printf '%s\n' "$option_lines" | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
        expect_completion "brantel $command --" "(^|[[:space:]])$(literal "$option")([[:space:]]|\$)"
    done
done
batch_synopsis=$(printf '%s\n' "$help" | sed -n '1s/^usage: brantel [^ ]*, //p')
for option in $(printf '%s\n' "$batch_synopsis" | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    expect_completion "brantel a.bin,,DDR_CONFIG_0001, --" \
        "(^|[[:space:]])$(literal "$option")([[:space:]]|\$)"
done

if ((failures > 0)); then
    echo "$failures completion(s) failed in $shell"
    exit 1
fi
echo "all completions as expected in $shell"
