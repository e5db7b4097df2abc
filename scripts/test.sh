#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, end-to-end and the package
# consumer). Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# Tools the tests run besides the build: promtool checks the Prometheus files, tmux plays the
# terminal for the monitor's redraw test.
source scripts/lib/packages.sh
install_missing_packages prometheus tmux
scripts/setup.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
