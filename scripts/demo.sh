#!/usr/bin/env bash
# The whole system at work: builds the sensor helper and the monitor (nothing else) into ./build
# (or $BUILD_DIR), starts a helper of its own in the background on this machine's sensors (or on
# the example SMC image when the machine has none), runs `orrelin --source feed --watch 2
# --count 3` on that helper's feed, and stops it with --quit. The demo's helper lives in a
# runtime directory of its own, so a helper the user already runs is neither shown nor stopped.
# Non-interactive; a fresh machine sees the monitor within a couple of minutes. DEMO_FRAMES sets
# how many frames to show (default 3, one every 2 s).
set -euo pipefail
cd "$(dirname "$0")/.."

frames=${DEMO_FRAMES:-3}
build_dir=${BUILD_DIR:-build}

# The packages the two programs need, when missing (the test tools are not needed here).
source scripts/lib/packages.sh
source scripts/lib/jobs.sh
jobs=$(build_jobs)
install_stage_packages demo

echo "==> Building OrrelinSensors and orrelin into $build_dir"
# The same folder as scripts/test.sh: configured here only when nothing has configured it yet
# (then without the tests, whose packages the demo does not install; scripts/setup.sh turns them
# on again).
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DBUILD_TESTING=OFF -DORRELIN_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build_dir" -j"$jobs" --target OrrelinSensors orrelin
helper=$(realpath "$build_dir/OrrelinSensors")
monitor=$(realpath "$build_dir/orrelin")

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

# The helper's feed and its instance lock live in the runtime directory: with one of its own
# (private, as the helper requires), the demo's helper never meets the user's, and --quit below
# reaches the demo's helper alone.
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
feed="$XDG_RUNTIME_DIR/group.kelbo.orrelin/sensors.json"

helper_pid=
cleanup() {
    if [ -n "$helper_pid" ] && kill -0 "$helper_pid" 2>/dev/null; then
        "$helper" --quit || true
        wait "$helper_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT

echo "==> Starting $helper in the background (it publishes at once, then every 2 seconds)"
"$helper" &
helper_pid=$!
for _ in $(seq 50); do
    [ -s "$feed" ] && break
    if ! kill -0 "$helper_pid" 2>/dev/null; then
        wait "$helper_pid" && status=0 || status=$?
        helper_pid=
        echo "The helper stopped on its own (exit status $status)." >&2
        exit 1
    fi
    sleep 0.1
done

echo "==> $monitor --source feed --watch 2 --count $frames"
"$monitor" --source feed --watch 2 --count "$frames"

echo "==> Stopping the helper: $helper --quit"
"$helper" --quit
wait "$helper_pid" && status=0 || status=$?
helper_pid=
echo "==> The helper ended with exit status $status"
