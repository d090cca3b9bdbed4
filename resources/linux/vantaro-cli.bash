# bash completion for vantaro-cli: subcommands, their options, the values
# of an option and paths.
#
# What to offer is read from `vantaro-cli --help` of the very program being
# completed: its list of subcommands, and in each subcommand's line the
# options, the word after an option (DIR, FILE... or a list "a|b|c") and
# the words for the arguments. So a new subcommand or option is completed
# as soon as --help names it. The words that stand for folders or files:
_vantaro_cli_kind()
{
    case ${1%...} in
        DIR | DEST | CARTELLA | FOLDER | MEDIA) echo dir ;;
        FILE | SOURCE | PATH) echo path ;;
        *\|*) echo list ;;
        *) echo none ;;
    esac
}

_vantaro_cli()
{
    local cur prev words cword
    _init_completion || return

    local cli=${words[0]}
    [[ $cli == "~/"* ]] && cli=$HOME/${cli#"~/"}
    local help
    help=$("$cli" --help 2>/dev/null) || help=$(vantaro-cli --help 2>/dev/null) || return
    local lines
    # One line a subcommand, its usage ending at two blanks (a long one's
    # summary is on the next line, further in).
    lines=$(sed -n '/^Sottocomandi:/,/^$/{/^  [^ ]/p;}' <<<"$help" | sed -e 's/^  //' -e 's/  .*//')

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$(awk '{print $1}' <<<"$lines") --help --version" -- "$cur"))
        return
    fi

    local sub=${words[1]} line
    line=$(awk -v s="$sub" '$1 == s' <<<"$lines")
    [[ -n $line ]] || return
    # The usage as words, brackets and parentheses taken away.
    local -a tokens
    read -r -a tokens <<<"${line//[\[\]()]/ }"

    # After "--" only paths.
    local i endOfOptions=0
    for ((i = 2; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && endOfOptions=1
    done

    # The value of an option: the word that follows it in the usage.
    if ((!endOfOptions)) && [[ $prev == --* ]]; then
        local t value=""
        for ((i = 0; i < ${#tokens[@]} - 1; i++)); do
            if [[ ${tokens[i]} == "$prev" ]]; then
                t=${tokens[i + 1]}
                [[ $t != -* && $t != "|" ]] && value=$t
                break
            fi
        done
        if [[ -n $value ]]; then
            case $(_vantaro_cli_kind "$value") in
                dir) _filedir -d ;;
                path) _filedir ;;
                list) COMPREPLY=($(compgen -W "${value//|/ }" -- "$cur")) ;;
            esac
            return
        fi
    fi

    if ((!endOfOptions)) && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$line" | sort -u) --" -- "$cur"))
        return
    fi

    # A subcommand with actions of its own ("catalog add|list|..."): the
    # lower-case words of its usage, as its first argument.
    local -a actions=()
    for ((i = 1; i < ${#tokens[@]}; i++)); do
        [[ ${tokens[i]} =~ ^[a-z][a-z-]*$ ]] && [[ ${tokens[i - 1]} != --* ]] && actions+=("${tokens[i]}")
    done
    if ((cword == 2 && ${#actions[@]} > 0)); then
        COMPREPLY=($(compgen -W "${actions[*]}" -- "$cur"))
        return
    fi

    # The arguments: folders when the usage asks only for folders, else
    # files and folders; nothing for names and words.
    local kind want=none
    for ((i = 1; i < ${#tokens[@]}; i++)); do
        [[ ${tokens[i - 1]} == --* ]] && continue
        kind=$(_vantaro_cli_kind "${tokens[i]}")
        [[ $kind == path ]] && want=path
        [[ $kind == dir && $want == none ]] && want=dir
    done
    case $want in
        dir) _filedir -d ;;
        path) _filedir ;;
    esac
} &&
    complete -F _vantaro_cli vantaro-cli
