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
        [init]=""
    )
    local -A operands=(
        [symbols]="LIBRARY..."
        [libraries]="DIRECTORY..."
        [find]="NAME PATH..."
        [init]="DIRECTORY"
    )

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "${!options[*]} -h --help --version" -- "$cur"))
        return
    fi
    local command=${words[1]}
    [[ -v options[$command] ]] || return
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${options[$command]} -h --help" -- "$cur"))
        return
    fi

    # The operand at the cursor: the words after the command that are not
    # options count the operands before it.
    local -a kinds=(${operands[$command]})
    local -i i count=0
    for ((i = 2; i < cword; i++)); do
        [[ ${words[i]} == -* ]] || count+=1
    done
    local kind=${kinds[count]-}
    [[ -z $kind && ${kinds[-1]} == *... ]] && kind=${kinds[-1]}
    case ${kind%...} in
        LIBRARY | PATH) _filedir '[Qq][Ll][Bb]' ;; # a library, or a directory on the way to one
        DIRECTORY) _filedir -d ;;
    esac
} &&
    complete -F _tarsen tarsen

# ex: filetype=sh
