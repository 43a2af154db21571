# bash completion for tarsen(1)                            -*- shell-script -*-
# Installed as share/bash-completion/completions/tarsen, loaded by
# bash-completion the first time tarsen is completed.

_tarsen()
{
    local cur prev words cword
    _init_completion || return

    # Each command's options, and its operands in order as its usage names
    # them: "..." repeats the last.
    local -A options=(
        [symbols]="--all --json"
        [libraries]="--all --json"
        [find]="--json"
        [diff]="--all --json"
        [check]="--json"
        [info]="--json"
        [need]="--json --in"
        [init]=""
    )
    local -A operands=(
        [symbols]="LIBRARY..."
        [libraries]="DIRECTORY..."
        [find]="NAME PATH..."
        [diff]="OLD NEW"
        [check]="PATH..."
        [info]="LIBRARY..."
        [need]="SOURCE..."
        [init]="DIRECTORY"
    )
    # The options that take a value, and the kind of their value.
    local -A values=([--in]=PATH)

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "${!options[*]} -h --help --version" -- "$cur"))
        return
    fi
    local command=${words[1]}
    [[ -v options[$command] ]] || return
    local kind
    if [[ -v values[$prev] ]]; then
        kind=${values[$prev]}
    elif [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${options[$command]} -h --help" -- "$cur"))
        return
    else
        # The operand at the cursor: the words after the command that are
        # neither options nor their values count the operands before it.
        local -a kinds=(${operands[$command]})
        local -i i count=0
        for ((i = 2; i < cword; i++)); do
            if [[ -v values[${words[i]}] ]]; then
                i+=1
            elif [[ ${words[i]} != -* ]]; then
                count+=1
            fi
        done
        kind=${kinds[count]-}
        [[ -z $kind && ${kinds[-1]} == *... ]] && kind=${kinds[-1]}
    fi
    case ${kind%...} in
        LIBRARY | PATH | OLD | NEW) _filedir '[Qq][Ll][Bb]' ;; # a library, or a directory on the way to one
        SOURCE) _filedir '@([Bb][Aa][Ss]|[Bb][Ii])' ;;         # a BASIC source or include file
        DIRECTORY) _filedir -d ;;
    esac
} &&
    complete -F _tarsen tarsen

# ex: filetype=sh
