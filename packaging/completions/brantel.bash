# bash completion for brantel: commands, their options, files, and the set-ups
# (section and display names) of the DDR configuration file that the command line
# being completed would use (--config FILE, else the remembered one).
#
# A new command adds its word to _brantel_commands and one entry to each of
# _brantel_options (its options) and _brantel_operands (what its arguments are).

_brantel_commands="use list show check write read diff set import pick"

# The options of a command, after the command word; "" is the batch line.
_brantel_options()
{
    local common="-q --quiet -h --help"
    case $1 in
        use) echo "$common" ;;
        list | show | check) echo "--config --encoding --json $common" ;;
        write) echo "--first --second --config --encoding --dry-run --verify --allow-device $common" ;;
        read) echo "--second --config --encoding --json $common" ;;
        diff) echo "--encoding --json $common" ;;
        set) echo "--name --force --config --encoding --dry-run $common" ;;
        import) echo "--section --name --second --force --dry-run --print --config --encoding $common" ;;
        pick) echo "--first --second --config --encoding --yes --allow-device $common" ;;
        "") echo "--config --encoding --dry-run --verify --allow-device $common" ;;
    esac
}

# What argument $2 (1 for the first) of command $1 is: setup, register, file or none.
_brantel_operands()
{
    case $1 in
        show | write) echo setup ;;
        set) (($2 == 1)) && echo setup || echo register ;;
        use | read | diff | import) echo file ;;
        *) echo none ;;
    esac
}

# True when option $2 of command $1 takes a value.
_brantel_takes_value()
{
    case $2 in
        --config | --encoding | --first | --name | --section) return 0 ;;
        --second) [[ $1 == write || $1 == pick ]] ;;
        *) return 1 ;;
    esac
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

    # The command word (or the batch line), and how many arguments follow it.
    local command="" batch="" operand=1
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -z $command && -z $batch ]]; then
            case $word in
                --config | --encoding) ((i++)) ;;
                -*) ;;
                *,*) batch=$word ;;
                *) command=$word ;;
            esac
        elif _brantel_takes_value "$command" "$word"; then
            ((i++))
        elif [[ $word != -* ]]; then
            ((operand++))
        fi
    done

    # The value of an option.
    case $prev in
        --config | --first)
            _filedir
            return
            ;;
        --section)
            COMPREPLY=($(compgen -W "$(printf 'DDR_CONFIG_%04d ' {1..256})" -- "$cur"))
            return
            ;;
        --name) return ;;
        --second)
            if [[ $command == write || $command == pick ]]; then
                _filedir
                return
            fi
            ;;
        --encoding)
            COMPREPLY=($(compgen -W "auto gbk utf-8" -- "$cur"))
            return
            ;;
    esac
    $split && return

    if [[ -z $command && -z $batch ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--config --encoding -q --quiet -h --help --version" \
                -- "$cur"))
        elif [[ $cur == *,* ]]; then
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
            COMPREPLY=($(compgen -W "$_brantel_commands" -- "$cur"))
            [[ -z $cur || ${#COMPREPLY[@]} -eq 0 ]] && _filedir
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_brantel_options "$command")" -- "$cur"))
        return
    fi
    case $(_brantel_operands "$command" "$operand") in
        file) _filedir ;;
        register)
            COMPREPLY=($(compgen -S = -W "DDR_MODE DDR_MRS DDR_PR0_0 DDR_PR0_1 DDR_PR1_0 \
                DDR_PR1_1 DDR_PR2_0 DDR_PR2_1 DDR_PR3_0 DDR_PR3_1 DDR_PR133_0 DDR_PR133_1 \
                DDR_PHY_CTRL DDR_PHY_ADDR DDR_DDRC_WIDTH DDR_DDRC_SIZE" -- "$cur"))
            compopt -o nospace
            ;;
        setup)
            # Section names and display names. A name with blanks is completed with
            # backslashes, or as it is after an opening quote (readline closes it).
            local wanted line section name quoted=""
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
