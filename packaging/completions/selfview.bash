# bash completion for selfview: its commands, their options and the values those take.
_selfview()
{
    local cur prev words cword
    _init_completion || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        make | text | info | shot)
            command=${words[i]}
            break
            ;;
        esac
    done

    case $prev in
    -o | --output)
        _filedir
        return
        ;;
    --encoding)
        COMPREPLY=($(compgen -W "utf8 cp437" -- "$cur"))
        return
        ;;
    --format)
        case $command in
        text) COMPREPLY=($(compgen -W "stored source plain" -- "$cur")) ;;
        shot) COMPREPLY=($(compgen -W "txt ansi html raw" -- "$cur")) ;;
        esac
        return
        ;;
    --title | --tabs | --keys)
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        local options
        case $command in
        make) options="-o --output --title --encoding --tabs -h --help" ;;
        text) options="--format -o --output -h --help" ;;
        info) options="-h --help" ;;
        shot) options="--keys --format -o --output -h --help" ;;
        *) options="-h --help --version --no-center" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "make text info shot" -- "$cur"))
    fi
    _filedir
}
complete -F _selfview selfview
