# The Debian packages each stage of the build, the tests and CI needs, and the one function that
# installs them. Sourced by the scripts beside it.
#
# Every stage installs its whole list itself, so that it runs on a machine where nothing else
# ran first: no stage counts on a package that an earlier stage or another script happened to
# install. Packages are installed by name from the machine's configured Debian archive, with
# --no-install-recommends, so a list names everything a stage touches: each tool it runs, each
# header it includes and each runtime library it links. A package that cannot be installed stops
# the script at once with one line that names it and the stage.
#
# When a stage's list changes, run scripts/fresh-machine-check.sh (see the README).

# Prints the packages of one stage, one a line; nothing for an unknown stage.
stage_packages() {
    local packages=()
    case "$1" in
        build)
            # scripts/setup.sh: configures and builds everything, tests and benchmarks included,
            # with gcc and libstdc++.
            packages=(
                g++                       # the compiler and libstdc++
                cmake ninja-build         # configure and build
                nlohmann-json3-dev        # JSON reading and writing (the library's public dependency)
                libicu-dev                # collation of volume names on Linux
                libcli11-dev              # the monitor's command line
                libgtest-dev libgmock-dev # GoogleTest and GoogleMock, compiled for libstdc++
                libbenchmark-dev          # Google Benchmark
                locales                   # locale-gen: the formatting tests need a decimal-comma locale
                scdoc                     # writes the manual pages
            ) ;;
        test)
            # scripts/test.sh: what the tests run besides the build's own programs.
            packages=(
                prometheus                # promtool checks the Prometheus files
                tmux                      # plays the terminal for the monitor's redraw tests
                util-linux                # setpriv runs the helper as another user under root
                libglib2.0-bin            # gio launches the autostart entry as a desktop would
                python3                   # plistlib reads the launchd daemon as launchd would
                squashfs-tools            # mksquashfs makes the read-only image the volume rule leaves out
                python3-jsonschema        # checks every JSON line and feed the tests produce against
                                          # the schemas in docs/schemas/
            ) ;;
        demo)
            # scripts/demo.sh: builds only the helper and the monitor.
            packages=(g++ cmake ninja-build nlohmann-json3-dev libicu-dev libcli11-dev scdoc) ;;
        libcxx)
            # The suite again with clang and libc++ (the C++ library of macOS) under
            # AddressSanitizer and UndefinedBehaviorSanitizer; scripts/test.sh, which the stage
            # runs, installs the build and test lists on top.
            packages=(
                clang-16                  # the compiler
                libc++-16-dev libc++abi-16-dev # libc++ and its ABI library
                libclang-rt-16-dev        # the sanitizer runtimes clang links
                googletest                # GoogleTest's sources, compiled here for libc++
            ) ;;
        threads)
            # The concurrency tests under ThreadSanitizer, with gcc (g++ brings libtsan).
            packages=(g++ cmake ninja-build nlohmann-json3-dev libicu-dev libcli11-dev scdoc
                      libgtest-dev libgmock-dev) ;;
        fuzz)
            # scripts/fuzz.sh: the libFuzzer targets, built with Debian 12's default clang.
            packages=(
                clang                     # clang 14
                libclang-rt-14-dev        # libFuzzer and the sanitizer runtimes
                cmake ninja-build nlohmann-json3-dev libicu-dev libcli11-dev scdoc
            ) ;;
        darwin-syntax)
            # scripts/darwin-syntax-check.sh: syntax-only compiles for macOS with two clangs
            # against the libc++ 16 headers.
            packages=(
                clang-16 clang-14         # a newer and an older compiler than a Mac build may use
                libc++-16-dev libc++abi-16-dev # clang-16's C++ library (the script unpacks the
                                          # libc++ 14 and 15 headers clang-14 reads: the
                                          # libc++-N-dev packages exclude one another)
                cmake                     # cmake -P lists the sources
                nlohmann-json3-dev libcli11-dev libbenchmark-dev libgtest-dev libgmock-dev
                                          # header-only or portable headers the sources include
            ) ;;
        package)
            packages=(
                g++ cmake ninja-build nlohmann-json3-dev libicu-dev libcli11-dev scdoc
                dpkg-dev                  # dpkg-shlibdeps computes the programs' dependencies
                file                      # CPack finds the executables to strip and scan
                lintian                   # checks the packages against Debian's policy
                systemd                   # systemd-analyze verifies the units
                man-db                    # man shows the installed page
                pkg-config                # --install: a C program built as pkg-config says
            ) ;;
        swift)
            # scripts/swift-check.sh: liborrelin built twice (with the sanitizers, and plain
            # and installed into a staged prefix), its C tests, and the Swift package over it
            # with the toolchain in /opt/swift, which is not a Debian package.
            packages=(
                g++ cmake ninja-build nlohmann-json3-dev libicu-dev libcli11-dev scdoc
                libgtest-dev libgmock-dev # the C interface's C++ tests
                libbenchmark-dev          # the benchmark of a snapshot through the C interface
                pkg-config                # how the Swift package finds liborrelin
                binutils                  # nm lists the exported symbols
            ) ;;
        fresh-machine)
            # scripts/fresh-machine-check.sh, on the host: makes the fresh root and enters it.
            packages=(debootstrap util-linux) ;;
    esac
    [ ${#packages[@]} -eq 0 ] || printf '%s\n' "${packages[@]}"
}

# Whether the package named $1 is installed.
package_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Installs the packages of stage $1 that are not installed yet; more package names may follow.
# Exits the calling script with status 1 and one line on standard error when one cannot be
# installed.
install_stage_packages() {
    local stage=$1
    shift
    local wanted=() missing=() package
    mapfile -t wanted < <(stage_packages "$stage")
    if [ ${#wanted[@]} -eq 0 ]; then
        echo "packages: no such stage: $stage" >&2
        exit 1
    fi
    wanted+=("$@")
    for package in "${wanted[@]}"; do
        if ! package_installed "$package"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -gt 0 ] || return 0

    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        as_root=(sudo)
    fi
    local log
    log=$(mktemp)
    echo "Installing for $stage: ${missing[*]}"
    if ! "${as_root[@]}" apt-get update -qq >"$log" 2>&1; then
        echo "packages: stage $stage: cannot install ${missing[0]}: the archive's package" \
            "lists could not be updated ($(grep -m1 -E '^(E|W|Err):' "$log" || tail -n1 "$log"))" >&2
        rm -f "$log"
        exit 1
    fi
    for package in "${missing[@]}"; do
        if ! apt-cache show --no-all-versions "$package" >/dev/null 2>&1; then
            echo "packages: stage $stage: cannot install $package: no such package in the archive" >&2
            rm -f "$log"
            exit 1
        fi
    done
    if ! DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq \
        --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
        local failed=()
        for package in "${missing[@]}"; do
            if ! package_installed "$package"; then
                failed+=("$package")
            fi
        done
        echo "packages: stage $stage: cannot install ${failed[*]:-${missing[*]}}:" \
            "$(grep -m1 -E '^(E|Err):' "$log" || tail -n1 "$log")" >&2
        rm -f "$log"
        exit 1
    fi
    rm -f "$log"
}
