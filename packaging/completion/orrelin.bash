# bash completion for orrelin: its options and their fixed values.
_orrelin() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_CWORD:+${COMP_WORDS[COMP_CWORD-1]}}
    case $prev in
        --source)
            mapfile -t COMPREPLY < <(compgen -W 'feed direct auto' -- "$cur")
            return ;;
        --prometheus|--thresholds)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        --count|--volume-interval|--processes)
            return ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W '--watch --count --json --prometheus --source
        --volume-interval --thresholds --all --processes --help --version' -- "$cur")
}
complete -F _orrelin orrelin

# The helper's few options.
_orrelin_sensors() {
    mapfile -t COMPREPLY < <(compgen -W '--quit --login-item=on --login-item=off --help
        --version' -- "${COMP_WORDS[COMP_CWORD]}")
}
complete -F _orrelin_sensors OrrelinSensors
