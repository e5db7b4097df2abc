#!/usr/bin/env bash
# Compiles every source that the macOS build compiles (the Darwin ones, the SMC bridge and the
# portable ones, the orrelin monitor's, the portable benchmarks and the tests outside Linux/
# folders included; cmake/DarwinSources.cmake lists them) for macOS 14 on x86-64, syntax only, on
# Linux: Debian's clang-16 with the libc++ 16 headers stands in for Xcode's toolchain, and the
# declarations under Tests/DarwinDeclarations stand in for the SDK. A wrong type, constant,
# argument or call in the macOS layer fails here; nothing is linked or run (see that folder's
# README for what the check cannot see). Needs clang-16, libc++-16-dev and GoogleTest's headers. Exits 1 when any
# source fails; CLANG and LIBCXX_INCLUDE override the compiler and the libc++ headers.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/packages.sh
install_missing_packages clang-16 libc++-16-dev libc++abi-16-dev cmake ninja-build \
    nlohmann-json3-dev libcli11-dev libbenchmark-dev libgtest-dev libgmock-dev

clang=${CLANG:-clang-16}
libcxx=${LIBCXX_INCLUDE:-/usr/lib/llvm-16/include/c++/v1}
if ! command -v "$clang" >/dev/null || [ ! -d "$libcxx" ]; then
    echo "darwin-syntax-check needs $clang and the libc++ headers in $libcxx" \
        "(Debian: clang-16 libc++-16-dev libc++abi-16-dev)" >&2
    exit 1
fi
builtin_headers="$("$clang" -print-resource-dir)/include"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
list=$scratch/sources
cmake -DORRELIN_ROOT="$PWD" -DORRELIN_SOURCE_LIST="$list" -P cmake/DarwinSources.cmake

# The JSON and command-line libraries are header-only and portable, Google Benchmark's one
# header only declares, and GoogleTest's and GoogleMock's headers are portable text (their
# compiled part is what is tied to the C++ library): their own folders join the include path,
# without the rest of the host's /usr/include.
json=${NLOHMANN_JSON_INCLUDE:-/usr/include}/nlohmann
cli=${CLI11_INCLUDE:-/usr/include}/CLI
bench=${BENCHMARK_INCLUDE:-/usr/include}/benchmark
gtest=${GTEST_INCLUDE:-/usr/include}/gtest
gmock=${GMOCK_INCLUDE:-/usr/include}/gmock
if [ ! -f "$json/json.hpp" ] || [ ! -f "$cli/CLI.hpp" ] || [ ! -f "$bench/benchmark.h" ] ||
    [ ! -f "$gtest/gtest.h" ] || [ ! -f "$gmock/gmock.h" ]; then
    echo "darwin-syntax-check needs the nlohmann JSON headers in $json, the CLI11 headers in" \
        "$cli, Google Benchmark's header in $bench and the GoogleTest and GoogleMock headers" \
        "in $gtest and $gmock" \
        "(Debian: nlohmann-json3-dev libcli11-dev libbenchmark-dev libgtest-dev libgmock-dev)" >&2
    exit 1
fi
mkdir "$scratch/include"
ln -s "$json" "$scratch/include/nlohmann"
ln -s "$cli" "$scratch/include/CLI"
ln -s "$bench" "$scratch/include/benchmark"
ln -s "$gtest" "$scratch/include/gtest"
ln -s "$gmock" "$scratch/include/gmock"

# No host header may leak in: the C library, the platform's headers and the frameworks all come
# from the declarations, the C++ library from libc++ (the one Apple ships), the compiler's own
# headers (stdint.h, stddef.h, ...) from clang.
common=(-fsyntax-only -target x86_64-apple-macos14 -nostdinc -isystem "$builtin_headers"
        -isystem Tests/DarwinDeclarations -isystem "$scratch/include" -ISources
        -Wall -Wextra -Werror
        # The version text the build passes to the monitor; its value does not matter here.
        -DORRELIN_MONITOR_VERSION='"0"'
        # The shared test support and the paths and version the build passes the benchmarks and
        # the tests; their values do not matter here either.
        -ITests -DORRELIN_FIXTURES_DIR='"fixtures"' -DORRELIN_EXAMPLE_IMAGE='"image"'
        -DORRELIN_SENSORS_EXECUTABLE='"helper"' -DORRELIN_MONITOR_EXECUTABLE='"monitor"'
        -DORRELIN_PROJECT_VERSION='"0"')
cxx=(-std=c++20 -nostdinc++ -isystem "$libcxx")

# The declarations' own facts (sizes, offsets, constants) come first.
printf '%s\n' "$PWD/Tests/DarwinDeclarations/Facts.mm" | cat - "$list" >"$scratch/all"
mv "$scratch/all" "$list"

checked=0
failed=0
while IFS= read -r source; do
    [ -n "$source" ] || continue
    case "$source" in
        *.c) language=(-x c -std=c11) ;;
        *.cpp) language=(-x c++ "${cxx[@]}") ;;
        *.mm) language=(-x objective-c++ "${cxx[@]}" -fobjc-arc) ;;
        *) echo "darwin-syntax-check: no rule for $source" >&2; exit 1 ;;
    esac
    checked=$((checked + 1))
    if ! "$clang" "${language[@]}" "${common[@]}" "$source"; then
        failed=$((failed + 1))
        echo "FAILED: ${source#"$PWD"/}" >&2
    fi
done <"$list"

echo "macOS syntax check: $checked sources compiled for x86_64-apple-macos14, $failed failed"
[ "$failed" -eq 0 ]
