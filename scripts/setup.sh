#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks (Debian packages by name, only when missing),
# then configures and builds the project into ./build (or $BUILD_DIR). Extra arguments go to
# the CMake configure step, e.g. -DORRELIN_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/packages.sh
source scripts/lib/jobs.sh
jobs=$(build_jobs)
install_stage_packages build

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

# The formatting tests check that a decimal-comma locale changes nothing; they need one.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    "${as_root[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    "${as_root[@]}" locale-gen >/dev/null
fi

build_dir=${BUILD_DIR:-build}
# Tests and benchmarks on, also in a folder that scripts/demo.sh configured without them; the
# extra arguments come last and may turn them off again.
cmake -S . -B "$build_dir" -G Ninja -DORRELIN_WARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON \
    -DORRELIN_BUILD_BENCHMARKS=ON "$@" >/dev/null
cmake --build "$build_dir" -j"$jobs"
