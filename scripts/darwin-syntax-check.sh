#!/usr/bin/env bash
# Compiles every source that the macOS build compiles (the Darwin ones, the SMC bridge and the
# portable ones, the orrelin monitor's, the portable benchmarks and the tests outside Linux/
# folders included; cmake/DarwinSources.cmake lists them) for macOS 14, syntax only, on Linux,
# for both of its processors (x86-64 and Apple silicon's arm64), each twice: with Debian's
# clang-16, and with clang-14 (Debian 12's default), older than the compiler of Xcode 15, the
# usual one on macOS 14, so that a language feature only a recent clang accepts fails here and
# not on a Mac developer's machine. Each reads a libc++ it can compile (below), and both the
# declarations under Tests/DarwinDeclarations, which stand in for the SDK. A wrong type,
# constant, argument or call in the macOS layer fails here; nothing is linked or run (see that
# folder's README for what the check cannot see). Exits 1 when any source fails with either
# compiler for either target; CLANGS (a space-separated list of clang-N) overrides the
# compilers, TARGETS (a space-separated list of clang target triples) the targets.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/packages.sh
source scripts/lib/jobs.sh
jobs=$(build_jobs)
install_stage_packages darwin-syntax

read -r -a clangs <<<"${CLANGS:-clang-16 clang-14}"
read -r -a targets <<<"${TARGETS:-x86_64-apple-macos14 arm64-apple-macos14}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The libc++ headers of version $1: the installed ones, or else unpacked from Debian's packages
# into the scratch folder (downloaded by name from the configured archive, not installed: the
# libc++-N-dev packages of different versions exclude one another).
libcxx_headers() {
    local version=$1
    if [ -d "/usr/lib/llvm-$version/include/c++/v1" ]; then
        echo "/usr/lib/llvm-$version/include/c++/v1"
        return
    fi
    local unpacked=$scratch/libc++-$version
    if [ ! -d "$unpacked" ]; then
        mkdir -p "$unpacked.debs"
        if ! (cd "$unpacked.debs" &&
            apt-get download -qq "libc++-$version-dev" "libc++abi-$version-dev" >/dev/null 2>&1); then
            echo "darwin-syntax-check: cannot download libc++-$version-dev" >&2
            return 1
        fi
        for package in "$unpacked.debs"/*.deb; do
            dpkg-deb -x "$package" "$unpacked"
        done
    fi
    echo "$unpacked/usr/lib/llvm-$version/include/c++/v1"
}

# The C++ library each compiler reads, by language:
# - clang-16: libc++ 16, installed with it; Xcode 15's libc++ is of the same generation.
# - clang-14: libc++ 15, the newest it can compile, with its ranges algorithms switched on (from
#   libc++ 16 on, and in Xcode 15, they are on by default); in Objective-C++ under ARC libc++ 14
#   instead, because clang 14 declares a __is_scalar template of its own there, which libc++
#   15's type traits clash with.
declare -A cxx_library
for clang in "${clangs[@]}"; do
    if ! command -v "$clang" >/dev/null; then
        echo "darwin-syntax-check needs $clang (Debian: $clang)" >&2
        exit 1
    fi
    case "$clang" in
        clang-16)
            cxx_library[$clang.cpp]="-isystem $(libcxx_headers 16)"
            cxx_library[$clang.mm]=${cxx_library[$clang.cpp]} ;;
        clang-14)
            cxx_library[$clang.cpp]="-isystem $(libcxx_headers 15) -D_LIBCPP_ENABLE_EXPERIMENTAL"
            cxx_library[$clang.mm]="-isystem $(libcxx_headers 14)" ;;
        *)
            echo "darwin-syntax-check: no C++ library known for $clang" >&2
            exit 1 ;;
    esac
done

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
# headers (stdint.h, stddef.h, ...) from clang; the C++ library is added per compiler below.
# liborrelin checks at compile time that its header's version is the project's.
project_version=$(sed -n 's/^project(Orrelin VERSION \([0-9]*\)\.\([0-9]*\)\.\([0-9]*\).*/\1 \2 \3/p' \
    CMakeLists.txt)
read -r version_major version_minor version_patch <<<"$project_version"
common=(-fsyntax-only -nostdinc
        -isystem Tests/DarwinDeclarations -isystem "$scratch/include" -ISources
        -Wall -Wextra -Werror
        # The version text the build passes to the monitor; its value does not matter here.
        -DORRELIN_MONITOR_VERSION='"0"'
        # The shared test support and the paths and version the build passes the benchmarks and
        # the tests; their values do not matter here either.
        -ITests -DORRELIN_FIXTURES_DIR='"fixtures"' -DORRELIN_EXAMPLE_IMAGE='"image"'
        -DORRELIN_SENSORS_EXECUTABLE='"helper"' -DORRELIN_MONITOR_EXECUTABLE='"monitor"'
        -DORRELIN_PROJECT_VERSION='"0"'
        -DORRELIN_PROJECT_VERSION_MAJOR="$version_major"
        -DORRELIN_PROJECT_VERSION_MINOR="$version_minor"
        -DORRELIN_PROJECT_VERSION_PATCH="$version_patch")

# The declarations' own facts (sizes, offsets, constants) come first.
printf '%s\n' "$PWD/Tests/DarwinDeclarations/Facts.mm" | cat - "$list" >"$scratch/all"
mv "$scratch/all" "$list"

# One compile per compiler, target and source, two at a time per build job; a failure prints the
# compiler's messages and its own line, and is counted for its compiler and target.
failures=$scratch/failures
: >"$failures"
compile_one() {
    local clang=$1 target=$2 source=$3 language library
    case "$source" in
        *.c) language=(-x c -std=c11) ;;
        *.cpp) read -r -a library <<<"${cxx_library[$clang.cpp]}"
            language=(-x c++ -std=c++20 -nostdinc++ "${library[@]}") ;;
        *.mm) read -r -a library <<<"${cxx_library[$clang.mm]}"
            language=(-x objective-c++ -std=c++20 -nostdinc++ "${library[@]}" -fobjc-arc) ;;
        *) echo "darwin-syntax-check: no rule for $source" >&2; echo "$clang $target" >>"$failures"; return ;;
    esac
    # A portable test finds each system's part by its bare name in the Darwin/ folder beside it,
    # as Tests/CMakeLists.txt arranges on a Mac.
    local system_folder=()
    if [ -d "$(dirname "$source")/Darwin" ]; then
        system_folder=(-I "$(dirname "$source")/Darwin")
    fi
    # The compiler's own headers (stdint.h, stddef.h, ...) are the only ones it brings.
    if ! "$clang" -target "$target" "${language[@]}" \
        -isystem "$("$clang" -print-resource-dir)/include" \
        "${common[@]}" "${system_folder[@]}" "$source"; then
        echo "FAILED ($clang, $target): ${source#"$PWD"/}" >&2
        echo "$clang $target" >>"$failures"
    fi
}
parallel=$((jobs * 2))
for clang in "${clangs[@]}"; do
    for target in "${targets[@]}"; do
        while IFS= read -r source; do
            [ -n "$source" ] || continue
            while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
                wait -n || true
            done
            compile_one "$clang" "$target" "$source" &
        done <"$list"
    done
done
wait

sources=$(grep -c . "$list")
status=0
for clang in "${clangs[@]}"; do
    for target in "${targets[@]}"; do
        failed=$(grep -cx -- "$clang $target" "$failures" || true)
        echo "macOS syntax check ($clang): $sources sources compiled for $target, $failed failed"
        [ "$failed" -eq 0 ] || status=1
    done
done
exit "$status"
