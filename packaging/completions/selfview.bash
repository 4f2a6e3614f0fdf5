# bash completion for selfview: its commands, their options and the values those take.
_selfview()
{
    local cur prev words cword
    _init_completion || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        make | text | info | shot | tour | html | site | help)
            command=${words[i]}
            break
            ;;
        esac
    done

    case $prev in
    -o | --output)
        if [[ $command == site ]]; then
            _filedir -d
        else
            _filedir
        fi
        return
        ;;
    --encoding)
        COMPREPLY=($(compgen -W "utf8 cp437 latin1 cp1252 koi8-r cp866 shift_jis" -- "$cur"))
        return
        ;;
    --input)
        COMPREPLY=($(compgen -W "markup plain ansi" -- "$cur"))
        return
        ;;
    --form-feed)
        COMPREPLY=($(compgen -W "blank rule" -- "$cur"))
        return
        ;;
    --format)
        case $command in
        text) COMPREPLY=($(compgen -W "stored source plain ansi" -- "$cur")) ;;
        shot) COMPREPLY=($(compgen -W "txt ansi html raw png" -- "$cur")) ;;
        esac
        return
        ;;
    --font-width)
        COMPREPLY=($(compgen -W "8 9" -- "$cur"))
        return
        ;;
    --title | --tabs | --columns | --wrap | --keys | --scale | --delay | --end-delay)
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        local options
        case $command in
        make) options="-o --output --title --encoding --tabs --input --substitute --columns --form-feed --wrap --ice --split -h --help" ;;
        text) options="--format -o --output -h --help" ;;
        info) options="-h --help" ;;
        shot) options="--keys --format -o --output --font-width --scale -h --help" ;;
        tour) options="--keys -o --output --font-width --scale --delay --end-delay --loop -h --help" ;;
        html) options="--static -o --output -h --help" ;;
        site) options="-o --output --force --texts -j --jobs -h --help" ;;
        help) options="-h --help" ;;
        *) options="-h --help --version --no-center --input" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    if [[ $command == help ]]; then
        COMPREPLY=($(compgen -W "make text info shot tour html site" -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "make text info shot tour html site help" -- "$cur"))
    fi
    if [[ $command == site ]]; then
        _filedir -d
        return
    fi
    _filedir
}
complete -F _selfview selfview
