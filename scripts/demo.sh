#!/usr/bin/env bash
# Shows the sensor helper at work: builds the project (scripts/setup.sh), starts the helper on
# this machine's sensors (or on the example SMC image when the machine has none), prints the
# feed it publishes each time it changes, for a few ticks, and stops the helper with --quit.
# Non-interactive. DEMO_TICKS sets how many published feeds to show (default 4, one every 2 s).
set -euo pipefail
cd "$(dirname "$0")/.."

ticks=${DEMO_TICKS:-4}

echo "==> Building (scripts/setup.sh)"
scripts/setup.sh
build_dir=${BUILD_DIR:-build}
helper=$(realpath "$build_dir/OrrelinSensors")

# The helper reads the SMC through applesmc on a Mac, or the hwmon sensors of any machine.
machine_has_sensors() {
    [ -e /sys/bus/platform/devices/applesmc.768 ] && return 0
    local chip
    for chip in /sys/class/hwmon/hwmon*; do
        [ -d "$chip" ] || continue
        if compgen -G "$chip/temp*_input" >/dev/null || compgen -G "$chip/fan*_input" >/dev/null ||
            compgen -G "$chip/device/temp*_input" >/dev/null; then
            return 0
        fi
    done
    return 1
}

if machine_has_sensors; then
    echo "==> Reading this machine's own sensors"
    unset ORRELIN_SMC_IMAGE
else
    export ORRELIN_SMC_IMAGE="$PWD/Examples/two-fan-laptop.smc.json"
    echo "==> This machine has no SMC or hwmon sensors: using the example SMC image $ORRELIN_SMC_IMAGE"
fi

# The feed lives in the user's runtime directory; a session without one gets a temporary one.
temporary_runtime=
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    temporary_runtime=$(mktemp -d)
    export XDG_RUNTIME_DIR=$temporary_runtime
fi
feed="$XDG_RUNTIME_DIR/group.kelbo.orrelin/sensors.json"

scratch=$(mktemp -d)
helper_pid=
cleanup() {
    if [ -n "$helper_pid" ] && kill -0 "$helper_pid" 2>/dev/null; then
        "$helper" --quit || true
        wait "$helper_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
    if [ -n "$temporary_runtime" ]; then
        rm -rf "$temporary_runtime"
    fi
}
trap cleanup EXIT

echo "==> Starting $helper (it publishes at once, then every 2 seconds)"
"$helper" &
helper_pid=$!

# Prints a feed document in a readable form: the readings in full, or a note that they are the
# same as in the previous document (the second argument, when given).
show_feed() {
    python3 - "$@" <<'PYTHON'
import json, sys

def load(path):
    with open(path, encoding="utf-8") as file:
        return json.load(file)

feed = load(sys.argv[1])
previous = load(sys.argv[2]) if len(sys.argv) > 2 else None
print(f"--- {feed['timestamp']}  helper {feed['helperVersion']}  format {feed['format']}")
readings = lambda document: (document.get("temperatures"), document.get("fans"))
if previous is not None and readings(previous) == readings(feed):
    print("    readings unchanged")
    sys.exit(0)
temperatures = (feed.get("temperatures") or {}).get("readings", [])
print("    Temperatures" if temperatures else "    Temperatures: none")
for reading in temperatures:
    print(f"      {reading['group']:<10} {reading['key']:<5} {reading['celsius']:6.2f} °C")
fans = (feed.get("fans") or {}).get("readings", [])
print("    Fans" if fans else "    Fans: none")
for fan in fans:
    limits = ""
    if "minimumRPM" in fan and "maximumRPM" in fan:
        limits = f"  (rated {fan['minimumRPM']:.0f} to {fan['maximumRPM']:.0f} rpm)"
    print(f"      Fan {fan['index'] + 1:<6} {fan['rpm']:6.0f} rpm{limits}")
PYTHON
}

echo "==> The feed $feed, each time it changes"
last=
shown=0
deadline=$((SECONDS + 2 * ticks + 5))
while [ "$shown" -lt "$ticks" ]; do
    if ! kill -0 "$helper_pid" 2>/dev/null; then
        wait "$helper_pid" && status=0 || status=$?
        helper_pid=
        echo "The helper stopped on its own (exit status $status)." >&2
        exit 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
        echo "The feed did not change in time." >&2
        exit 1
    fi
    current=$(stat -c '%i %Y' "$feed" 2>/dev/null || true)
    if [ -n "$current" ] && [ "$current" != "$last" ]; then
        last=$current
        # Keep a copy: the helper replaces the file on its next tick.
        cp "$feed" "$scratch/current.json"
        if [ "$shown" -gt 0 ]; then
            show_feed "$scratch/current.json" "$scratch/previous.json"
        else
            show_feed "$scratch/current.json"
        fi
        mv "$scratch/current.json" "$scratch/previous.json"
        shown=$((shown + 1))
    fi
    sleep 0.2
done

echo "==> Stopping the helper: $helper --quit"
"$helper" --quit
wait "$helper_pid" && status=0 || status=$?
helper_pid=
echo "==> The helper ended with exit status $status"
