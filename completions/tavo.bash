# bash completion for tavo and tavoc                      -*- shell-script -*-
#
# The options of each subcommand are read from its own --help, so that the
# completion offers exactly what the installed tavo takes.

_tavo()
{
    local cur prev words cword split
    _init_completion -s || return

    local commands="build check report dump fmt init lsp help"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    local command=${words[1]}

    case $prev in
        -o | --output)
            if [[ $command == report ]]; then _filedir html; else _filedir -d; fi
            return
            ;;
        -I | --include)
            _filedir -d
            return
            ;;
        --library)
            _filedir lib
            return
            ;;
        --options)
            _filedir reg
            return
            ;;
        --project)
            _filedir toml
            return
            ;;
        --source)
            _filedir '@(hll|HLL)'
            return
            ;;
        --depfile | --log | --report | --stdin-name)
            _filedir
            return
            ;;
        --checks)
            COMPREPLY=($(compgen -W "all none" -- "$cur"))
            return
            ;;
        --format)
            if [[ $command == report ]]; then
                COMPREPLY=($(compgen -W "html csv json" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "text json sarif" -- "$cur"))
            fi
            return
            ;;
        --every | -W)
            return
            ;;
        --color | --colour)
            COMPREPLY=($(compgen -W "auto always never" -- "$cur"))
            return
            ;;
    esac
    if [[ $split == true ]]; then
        case $prev in
            --color | --colour) COMPREPLY=($(compgen -W "auto always never" -- "$cur")) ;;
            --checks) COMPREPLY=($(compgen -W "all none" -- "$cur")) ;;
        esac
        return
    fi

    case $command in
        help)
            ((cword == 2)) && COMPREPLY=($(compgen -W "${commands% help}" -- "$cur"))
            return
            ;;
        init)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '$(_parse_help "$1" "init --help" | sort -u)' -- "$cur"))
            else
                _filedir -d
            fi
            return
            ;;
        build | check | report | dump | fmt | lsp) ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1" "$command --help" | sort -u)' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    case $command in
        dump) _filedir '@(LOD|lod)' ;;
        fmt) _filedir '@(hll|HLL|inc|INC)' ;;
        lsp) ;;
        *) _filedir '@(hll|HLL)' ;;
    esac
} &&
    complete -F _tavo tavo

_tavoc()
{
    local cur prev words cword
    _init_completion || return
    if ((cword == 1)); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            _filedir '@(hll|HLL)'
        fi
    elif ((cword == 2)); then
        COMPREPLY=($(compgen -W "/turbo" -- "$cur"))
    fi
} &&
    complete -F _tavoc tavoc

# ex: filetype=sh
