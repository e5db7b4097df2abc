#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, end-to-end and the package
# consumer). Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
