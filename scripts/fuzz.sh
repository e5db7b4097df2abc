#!/usr/bin/env bash
# Builds the libFuzzer targets (Fuzz/) with clang in ./build-fuzz (or $FUZZ_BUILD_DIR) and runs
# each for a bounded time on its committed corpus (Fuzz/corpus/<target>/) plus the inputs it
# generates, which go to a scratch corpus in the build directory so the committed one stays
# small. A crash, a sanitizer report or a failed round-trip stops that target and fails the
# script; the input that caused it is saved as build-fuzz/findings/<target>/crash-*.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   SECONDS per target (default $FUZZ_SECONDS or 60)
#   scripts/fuzz.sh --ci [TARGET...]        about 15 s per target, for CI
#
# Installs clang and libclang-rt-14-dev (Debian packages) when missing, with what the build needs.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/packages.sh
source scripts/lib/jobs.sh
jobs=$(build_jobs)
install_stage_packages fuzz

seconds=${FUZZ_SECONDS:-60}
if [ "${1:-}" = "--ci" ]; then
    seconds=15
    shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(FeedDocumentFuzzer ThresholdRuleFuzzer SMCImageFuzzer DateFuzzer HwmonAttributeFuzzer
             AppleSMCAttributeFuzzer ProcStatFuzzer MachineFilesFuzzer PowerSupplyFuzzer
             MountTableFuzzer NetlinkLinksFuzzer DiskstatsFuzzer LoadavgFuzzer PidStatFuzzer
             InterfaceListFuzzer PressureFuzzer)
fi

build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DORRELIN_FUZZ=ON -DBUILD_TESTING=OFF \
    -DORRELIN_BUILD_BENCHMARKS=OFF -DORRELIN_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build_dir" -j"$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
    scratch="$build_dir/corpus/$target"
    findings="$build_dir/findings/$target"
    mkdir -p "$scratch" "$findings"
    echo "== $target: ${seconds} s =="
    # -max_len bounds an input (every reader is fed small files); -rss_limit_mb and -timeout make
    # unbounded memory or a hang a finding too.
    if ! "$build_dir/Fuzz/$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
        -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$scratch" "Fuzz/corpus/$target" 2>"$build_dir/$target.log"; then
        failed+=("$target")
        tail -n 40 "$build_dir/$target.log"
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build_dir/$target.log" |
        sed "s/^/    /" || true
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]} (inputs under $build_dir/findings/)"
    exit 1
fi
echo "Fuzzing found no fault in ${#targets[@]} targets"
