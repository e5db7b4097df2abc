#!/usr/bin/env bash
# The bash completion offers what the programs take: every option each program's --help lists,
# and the fixed values of --source.
#   bash-completion.sh <completion script> <orrelin> <OrrelinSensors>
set -uo pipefail
script=$1 orrelin=$2 sensors=$3
source "$script"

# What completing the last word of the command line offers, sorted, on one line.
offered() {
    local function=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    "$function" 2>/dev/null
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
options_of() {
    "$1" --help | grep -oE -- '--[a-z][a-z-]*(=[a-z]+)?' | sort -u | tr '\n' ' '
}

failures=0
expect() {
    if [ "$2" != "$3" ]; then
        echo "completing $1: offered '$2', expected '$3'" >&2
        failures=$((failures + 1))
    fi
}
expect "orrelin --source ''" "$(offered _orrelin orrelin --source '')" "auto direct feed "
expect "orrelin --source d" "$(offered _orrelin orrelin --source d)" "direct "
expect "orrelin --so" "$(offered _orrelin orrelin --so)" "--source "
expect "orrelin --count ''" "$(offered _orrelin orrelin --count '')" ""
expect "OrrelinSensors --lo" "$(offered _orrelin_sensors OrrelinSensors --lo)" \
    "--login-item=off --login-item=on "
# Everything --help lists, and nothing else.
expect "orrelin -" "$(offered _orrelin orrelin -)" "$(options_of "$orrelin")"
expect "OrrelinSensors -" "$(offered _orrelin_sensors OrrelinSensors -)" "$(options_of "$sensors")"
exit $((failures > 0))
