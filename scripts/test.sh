#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, end-to-end and the package
# consumer). Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tools the tests run besides the build (scripts/lib/packages.sh says which and why);
# scripts/setup.sh installs what the build needs.
source scripts/lib/packages.sh
source scripts/lib/jobs.sh
jobs=$(build_jobs)
install_stage_packages test
scripts/setup.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$jobs"
