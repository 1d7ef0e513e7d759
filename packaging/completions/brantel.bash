# bash completion for brantel: commands, their options and the values of those, files,
# the register keys, and the set-ups (section and display names) of the DDR
# configuration file that the command line being completed would use (--config FILE,
# else the remembered one).
#
# What the commands and options are comes from the program itself (brantel --complete,
# made from its command rows), so this file names none of them.

# Without the bash-completion package loaded (a bare bash that sources this file from the
# tarball), the three of its functions used below have plain stand-ins; the package's own
# replace them when it is loaded later.
if ! declare -F _init_completion >/dev/null; then
    _init_completion()
    {
        words=("${COMP_WORDS[@]}") cword=$COMP_CWORD split=false
        cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
        # -s: "--option=value" completes the value, with the option as the word before.
        if [[ $1 == -s && $cur == --?*=* ]]; then
            prev=${cur%%=*} cur=${cur#*=} split=true
        fi
        return 0
    }
fi
if ! declare -F _filedir >/dev/null; then
    _filedir()
    {
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    }
fi
if ! declare -F __ltrim_colon_completions >/dev/null; then
    __ltrim_colon_completions()
    {
        # With ':' a word break, the shell replaces the text after the last ':' alone.
        if [[ $1 == *:* && $COMP_WORDBREAKS == *:* ]]; then
            local prefix=${1%"${1##*:}"} i
            for i in "${!COMPREPLY[@]}"; do
                COMPREPLY[i]=${COMPREPLY[i]#"$prefix"}
            done
        fi
    }
fi

# The answer of the program $1 to "--complete ${@:2}".
_brantel_ask()
{
    "$1" --complete "${@:2}" </dev/null 2>/dev/null
}

# Field $1 (1 for the first) of the tab-separated line $2; empty fields count.
_brantel_field()
{
    local line=$2 n
    for ((n = 1; n < $1; n++)); do
        [[ $line == *$'\t'* ]] || return
        line=${line#*$'\t'}
    done
    printf %s "${line%%$'\t'*}"
}

# The line of option $1 among the lines of "--complete options" that follow it.
_brantel_option_line()
{
    local name=$1 line
    shift
    for line; do
        [[ ${line%%$'\t'*} == "$name" ]] && printf %s "$line" && return
    done
}

# True when the word $1 is an option, among the lines that follow it, that takes its
# value from the next word (not OPTION=VALUE).
_brantel_takes_value()
{
    [[ $1 == *=* ]] && return 1
    local line
    line=$(_brantel_option_line "$@")
    [[ -n $line && $(_brantel_field 2 "$line") != - ]]
}

# $1 without the shell's quoting: backslash escapes and one opening quote. Never
# evaluated, so nothing typed on the command line runs.
_brantel_dequote()
{
    local s=$1 out="" c
    case $s in
        \'*) s=${s#\'} && printf %s "${s%\'}" && return ;;
        \"*) s=${s#\"} && s=${s%\"} ;;
    esac
    while [[ -n $s ]]; do
        c=${s:0:1} s=${s:1}
        if [[ $c == \\ ]]; then
            c=${s:0:1} s=${s:1}
        fi
        out+=$c
    done
    printf %s "$out"
}

# The set-ups as 'brantel list' prints them, one "SECTION  NAME" per line.
_brantel_list()
{
    local program=$1 config=$2
    [[ $config == - ]] && return # standard input is the command line's, not ours
    [[ $config == "~/"* ]] && config=$HOME/${config#"~/"}
    if [[ -n $config ]]; then
        "$program" --config "$config" list </dev/null 2>/dev/null
    else
        "$program" list </dev/null 2>/dev/null
    fi
}

_brantel()
{
    local cur prev words cword split
    _init_completion -s -n : || return

    local program=${words[0]}
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}

    # The --config FILE given anywhere on the line, for the set-ups.
    local config="" i word
    for ((i = 1; i < ${#words[@]}; i++)); do
        ((i == cword)) && continue
        case ${words[i]} in
            --config=*) config=$(_brantel_dequote "${words[i]#--config=}") ;;
            --config) ((i + 1 != cword)) && config=$(_brantel_dequote "${words[i + 1]}") ;;
        esac
    done

    # The command word (or the batch line), how many arguments follow it, and the
    # options of where the cursor is: those that may start the line, a command's or
    # the batch line's.
    local command="" batch="" operand=1
    local -a options
    mapfile -t options < <(_brantel_ask "$program" options)
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -z $command && -z $batch ]]; then
            case $word in
                -*) _brantel_takes_value "$word" "${options[@]}" && ((i++)) ;;
                *,*)
                    batch=$word
                    mapfile -t options < <(_brantel_ask "$program" options ,)
                    ;;
                *)
                    command=$word
                    mapfile -t options < <(_brantel_ask "$program" options "$command")
                    ;;
            esac
        elif [[ $word == -* ]]; then
            _brantel_takes_value "$word" "${options[@]}" && ((i++))
        else
            ((operand++))
        fi
    done

    # The value of an option.
    local line
    line=$(_brantel_option_line "$prev" "${options[@]}")
    if [[ -n $line ]]; then
        case $(_brantel_field 2 "$line") in
            file)
                _filedir
                return
                ;;
            section)
                COMPREPLY=($(compgen -W "$(_brantel_ask "$program" sections)" -- "$cur"))
                return
                ;;
            choice)
                COMPREPLY=($(compgen -W "$(_brantel_field 3 "$line")" -- "$cur"))
                return
                ;;
            text) return ;;
        esac
    fi
    $split && return

    if [[ $cur == -* ]]; then
        local names=""
        for line in "${options[@]}"; do
            names+=" ${line%%$'\t'*}"
        done
        COMPREPLY=($(compgen -W "$names" -- "$cur"))
        return
    fi

    if [[ -z $command && -z $batch ]]; then
        if [[ $cur == *,* ]]; then
            # The batch line: two file names, then a section name, each ending in a comma.
            local head=${cur%,*}, tail=${cur##*,} fields=${cur//[^,]/}
            compopt -o nospace
            if ((${#fields} >= 2)); then
                local section
                while read -r section _; do
                    [[ $section == "$tail"* ]] && COMPREPLY+=("$head$section,")
                done < <(_brantel_list "$program" "$config")
            else
                local file
                while IFS= read -r file; do
                    COMPREPLY+=("$head$file")
                done < <(compgen -f -- "$tail")
            fi
            __ltrim_colon_completions "$cur"
        else
            local names=""
            while IFS= read -r line; do
                names+=" ${line%%$'\t'*}"
            done < <(_brantel_ask "$program" commands)
            COMPREPLY=($(compgen -W "$names" -- "$cur"))
            [[ -z $cur || ${#COMPREPLY[@]} -eq 0 ]] && _filedir
        fi
        return
    fi

    # What the argument at the cursor is; the last kind of a command goes on when it
    # repeats ("register...").
    local -a kinds
    mapfile -t kinds < <(_brantel_ask "$program" operands "$command")
    local kind=""
    if ((operand <= ${#kinds[@]})); then
        kind=${kinds[operand - 1]}
    elif ((${#kinds[@]} > 0)) && [[ ${kinds[${#kinds[@]} - 1]} == *... ]]; then
        kind=${kinds[${#kinds[@]} - 1]}
    fi
    case ${kind%...} in
        file) _filedir ;;
        command)
            local names=""
            while IFS= read -r line; do
                names+=" ${line%%$'\t'*}"
            done < <(_brantel_ask "$program" commands)
            COMPREPLY=($(compgen -W "$names" -- "$cur"))
            ;;
        register)
            COMPREPLY=($(compgen -S = -W "$(_brantel_ask "$program" registers)" -- "$cur"))
            compopt -o nospace
            ;;
        setup)
            # Section names and display names. A name with blanks is completed with
            # backslashes, or as it is after an opening quote (readline closes it).
            local wanted section name quoted=""
            wanted=$(_brantel_dequote "$cur")
            [[ $cur == [\"\']* ]] && quoted=1
            while IFS= read -r line; do
                section=${line%%  *} name=${line#*  }
                [[ $section == "$wanted"* ]] && COMPREPLY+=("$section")
                if [[ $name != "$line" && $name == "$wanted"* ]]; then
                    [[ -n $quoted ]] || name=$(printf %q "$name")
                    COMPREPLY+=("$name")
                fi
            done < <(_brantel_list "$program" "$config")
            __ltrim_colon_completions "$cur"
            ;;
    esac
} &&
    complete -F _brantel brantel
