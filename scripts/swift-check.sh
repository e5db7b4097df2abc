#!/usr/bin/env bash
# The C interface and the Swift package, as CI's swift stage runs them:
#   1. the C interface's tests (label c-interface) in a build with AddressSanitizer,
#      UndefinedBehaviorSanitizer and LeakSanitizer: a C program (C11, pedantic, warnings as
#      errors) that takes a thousand snapshots, reads every figure and frees everything, the
#      C++ tests of bad input, the exported symbols, and a sampler used after it was destroyed,
#      which must end in AddressSanitizer's report;
#   2. a plain build installed into a staged prefix, which the Swift package finds through
#      PKG_CONFIG_PATH as it would find the installed liborrelin-dev;
#   3. `swift build` and `swift test` on the fixture machine, whose tests compare every record
#      with the C++ library's snapshot of the same machine (Tests/OrrelinC/ReferenceSnapshot);
#   4. the Swift example and the C++ consumer example on that machine, which must print the same.
#
#   scripts/swift-check.sh [--benchmark]   --benchmark: then time a snapshot through Swift
#                                          against the C++ library's (release builds)
# SWIFT names the swift program (default /opt/swift/usr/bin/swift, then swift on the PATH).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/jobs.sh

benchmark=false
case "${1:-}" in
    "") ;;
    --benchmark) benchmark=true ;;
    *) echo "swift-check.sh: unknown option $1 (see the top of $0)" >&2; exit 2 ;;
esac

wanted=${SWIFT:-/opt/swift/usr/bin/swift}
swift=$wanted
if [ ! -x "$swift" ]; then
    swift=$(command -v swift || true)
fi
if [ -z "$swift" ]; then
    echo "swift-check.sh: no Swift toolchain: $wanted is missing and no swift is on the PATH" \
        "(the Swift 6.3 toolchain is not a Debian package; install it in /opt/swift, or name" \
        "it with SWIFT=)" >&2
    exit 1
fi
install_stage_packages swift
"$swift" --version | head -n 1

root=$PWD
jobs=$(build_jobs)
# The fixture machine with two still processes added, so that the Swift snapshot and the C++
# one list the same processes.
machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
cp -a "$root/Tests/fixtures/machine-monitor/." "$root/Tests/fixtures/still-processes/." "$machine"
fixture=(ORRELIN_SYSTEM_ROOT="$machine"
         ORRELIN_SMC_IMAGE="$root/Examples/two-fan-laptop.smc.json")

echo "== the C interface under AddressSanitizer and LeakSanitizer =="
sanitized=build-swift-asan
cmake -S . -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORRELIN_WARNINGS_AS_ERRORS=ON \
    -DBUILD_TESTING=ON -DORRELIN_SANITIZE=ON -DORRELIN_BUILD_BENCHMARKS=OFF \
    -DORRELIN_INSTALL=OFF >/dev/null
cmake --build "$sanitized" -j"$jobs" --target OrrelinC SnapshotWalk UseAfterDestroy CInterfaceTests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$sanitized" -L c-interface --output-on-failure -j"$jobs"
env "${fixture[@]}" ASAN_OPTIONS=detect_leaks=1 "$sanitized/Tests/OrrelinC/SnapshotWalk" 1000

echo "== liborrelin, installed into a staged prefix =="
build=build-swift
stage=$root/$build/stage
targets=(OrrelinC ReferenceSnapshot)
! $benchmark || targets+=(CInterfaceBenchmark OrrelinReferenceSampler)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORRELIN_WARNINGS_AS_ERRORS=ON \
    -DBUILD_TESTING=ON -DORRELIN_BUILD_BENCHMARKS=$($benchmark && echo ON || echo OFF) \
    -DCMAKE_INSTALL_PREFIX="$stage" >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"
# The libraries and their development files, as liborrelin0 and liborrelin-dev hold them.
rm -rf "$stage"
for component in runtime development; do
    cmake --install "$build" --component "$component" >/dev/null
done
libdir=$(dirname "$(find "$stage" -name orrelin.pc -path '*/pkgconfig/*' | head -n 1)")
export PKG_CONFIG_PATH=$libdir${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
export LD_LIBRARY_PATH=$(dirname "$libdir")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
echo "pkg-config --cflags --libs orrelin: $(pkg-config --cflags --libs orrelin)"

echo "== swift build, swift test =="
scratch=$root/$build/swiftpm
"$swift" build --scratch-path "$scratch"
env "${fixture[@]}" ORRELIN_REFERENCE_SNAPSHOT="$root/$build/Tests/OrrelinC/ReferenceSnapshot" \
    "$swift" test --scratch-path "$scratch"

echo "== the Swift example beside the C++ consumer, on the fixture machine =="
consumer=$root/$build/consumer
cmake -S Examples/consumer -B "$consumer" -G Ninja -DCMAKE_PREFIX_PATH="$stage" >/dev/null
cmake --build "$consumer" >/dev/null
cxx_output=$(env "${fixture[@]}" "$consumer/orrelin-example")
swift_output=$(env "${fixture[@]}" "$swift" run --scratch-path "$scratch" orrelin-swift-example)
paste -d '|' <(printf '%s\n' "$cxx_output") <(printf '%s\n' "$swift_output") |
    awk -F'|' '{ printf "  C++ %-32s Swift %s\n", $1, $2 }'
if [ "$cxx_output" != "$swift_output" ]; then
    echo "swift-check.sh: the Swift example and the C++ consumer differ" >&2
    exit 1
fi

if $benchmark; then
    echo "== a snapshot through Swift against the C++ library's =="
    "$build/Benchmarks/CInterface/CInterfaceBenchmark" --benchmark_min_time=2 \
        --benchmark_counters_tabular=true
    "$swift" run -c release --scratch-path "$scratch" OrrelinBenchmark \
        "$root/$build/Benchmarks/CInterface/libOrrelinReferenceSampler.so"
fi
echo "swift-check.sh: the C interface and the Swift package checked"
