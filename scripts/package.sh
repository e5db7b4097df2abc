#!/usr/bin/env bash
# Builds the Debian packages with CPack and checks them: lintian finds no error, each package
# holds the files it must at their Debian paths, and the programs taken out of the package run.
#
#   scripts/package.sh             build and check (CI's package stage)
#   scripts/package.sh --install   then install them with apt as a user would, and check the
#                                  installed system: the manual page, the programs, the systemd
#                                  units, the consumer example against liborrelin-dev, and a
#                                  C program built with pkg-config against liborrelin.
#                                  Changes the machine: meant for a fresh root, e.g.
#                                  scripts/fresh-machine-check.sh -- scripts/package.sh --install
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/jobs.sh
jobs=$(build_jobs)
install_stage_packages package

install_too=false
case "${1:-}" in
    "") ;;
    --install) install_too=true ;;
    *) echo "package.sh: unknown option $1 (see the top of $0)" >&2; exit 2 ;;
esac

build_dir=${BUILD_DIR:-build-package}
# Debian's layout: programs in /usr/bin, system units in /lib/systemd/system (bookworm).
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DORRELIN_BUILD_BENCHMARKS=OFF -DORRELIN_WARNINGS_AS_ERRORS=ON -DCMAKE_INSTALL_PREFIX=/usr \
    -DORRELIN_SYSTEMD_SYSTEM_UNIT_DIR=/lib/systemd/system "${@:2}" >/dev/null
cmake --build "$build_dir" -j"$jobs"
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
mapfile -t packages < <(realpath "$build_dir"/*.deb)
echo "Built: ${packages[*]##*/}"

failed=0
fail() {
    echo "package.sh: $*" >&2
    failed=1
}

# lintian: errors fail; warnings are printed (the README answers the ones that stay).
for deb in "${packages[@]}"; do
    echo "== lintian ${deb##*/} =="
    if ! lintian --fail-on error --tag-display-limit 0 "$deb"; then
        fail "lintian finds errors in ${deb##*/}"
    fi
done

# Each package's files at their Debian paths.
expect_files() {
    local deb=$1 path contents
    shift
    contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
    for path in "$@"; do
        grep -qxF "./${path#/}" <<<"$contents" || fail "${deb##*/} lacks $path"
    done
}
programs=$(ls "$build_dir"/orrelin_*.deb)
development=$(ls "$build_dir"/liborrelin-dev_*.deb)
runtime=$(ls "$build_dir"/liborrelin0_*.deb)
expect_files "$programs" /usr/bin/orrelin /usr/bin/OrrelinSensors \
    /usr/share/man/man1/orrelin.1.gz /usr/share/man/man1/OrrelinSensors.1.gz \
    /usr/share/bash-completion/completions/orrelin \
    /usr/share/bash-completion/completions/OrrelinSensors \
    /usr/share/zsh/vendor-completions/_orrelin \
    /usr/lib/systemd/user/orrelin-sensors.service \
    /lib/systemd/system/orrelin-prometheus.service /usr/lib/sysusers.d/orrelin.conf \
    /usr/share/doc/orrelin/copyright /usr/share/doc/orrelin/changelog.Debian.gz
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expect_files "$development" /usr/lib/"$multiarch"/libOrrelinCore.a \
    /usr/lib/"$multiarch"/libSMCShim.a /usr/lib/"$multiarch"/libOrrelinPlatform.a \
    /usr/include/OrrelinCore/SystemSampler.hpp \
    /usr/lib/"$multiarch"/cmake/OrrelinCore/OrrelinCoreConfig.cmake \
    /usr/include/orrelin.h /usr/lib/"$multiarch"/liborrelin.so \
    /usr/lib/"$multiarch"/pkgconfig/orrelin.pc \
    /usr/lib/"$multiarch"/cmake/Orrelin/OrrelinConfig.cmake \
    /usr/share/doc/liborrelin-dev/copyright
expect_files "$runtime" /usr/lib/"$multiarch"/liborrelin.so.0 \
    /usr/lib/"$multiarch"/liborrelin.so.0.1.0 /usr/share/doc/liborrelin0/copyright
dpkg-deb --field "$programs" Package Version Depends
dpkg-deb --field "$development" Package Version Depends
dpkg-deb --field "$runtime" Package Version Depends
# Programs linked against the library depend on its package through the shlibs file.
shlibs=$(dpkg-deb --ctrl-tarfile "$runtime" | tar -xO ./shlibs 2>/dev/null) ||
    fail "${runtime##*/} has no shlibs file"
echo "shlibs: $shlibs"

# The programs as the package holds them run: one snapshot, and the helper's version.
extracted=$(mktemp -d)
trap 'rm -rf "$extracted"' EXIT
dpkg-deb -x "$programs" "$extracted"
"$extracted/usr/bin/orrelin" --json >"$extracted/snapshot.json" ||
    fail "the packaged orrelin --json failed"
grep -q '"cpu"' "$extracted/snapshot.json" || fail "the packaged orrelin printed no snapshot"
version=$("$extracted/usr/bin/OrrelinSensors" --version) ||
    fail "the packaged OrrelinSensors --version failed"
echo "orrelin --json: $(wc -c <"$extracted/snapshot.json") bytes; helper: $version"
# The units as systemd reads them, pointed at the extracted programs. verify reports a setting
# it ignores (a misspelt key, a bad value) and still exits 0, so any word from it fails.
for unit in "$extracted"/usr/lib/systemd/user/*.service "$extracted"/lib/systemd/system/*.service; do
    sed "s|^ExecStart=/usr/bin/|ExecStart=$extracted/usr/bin/|" "$unit" >"$extracted/${unit##*/}"
    report=$(systemd-analyze verify --man=no "$extracted/${unit##*/}" 2>&1) || true
    [ -z "$report" ] || fail "systemd-analyze verify ${unit##*/}: $report"
done
[ "$failed" -eq 0 ] || exit 1

if $install_too; then
    echo "== apt install ${packages[*]##*/} =="
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq \
        --no-install-recommends "${packages[@]}" >/dev/null
    man -P cat orrelin | head -n 12
    orrelin --json | head -c 300; echo
    OrrelinSensors --version
    for unit in /lib/systemd/system/orrelin-prometheus.service \
        /usr/lib/systemd/user/orrelin-sensors.service; do
        report=$(systemd-analyze verify "$unit" 2>&1) || true
        [ -z "$report" ] || { echo "package.sh: systemd-analyze verify $unit: $report" >&2; exit 1; }
        echo "systemd-analyze verify $unit: no findings"
    done
    systemd-analyze security --offline=true /lib/systemd/system/orrelin-prometheus.service |
        tail -n 1
    getent passwd orrelin
    example=$(mktemp -d)
    cmake -S Examples/consumer -B "$example" -G Ninja >/dev/null
    cmake --build "$example" >/dev/null
    "$example/orrelin-example" | head -n 5
    rm -rf "$example"
    # A C program as its author builds it, with what pkg-config says.
    echo "pkg-config --cflags --libs orrelin: $(pkg-config --cflags --libs orrelin)"
    c_example=$(mktemp -d)
    # shellcheck disable=SC2046
    gcc -std=c11 -Wall -Wextra -Werror -pedantic Examples/c-consumer/orrelin-c-example.c \
        $(pkg-config --cflags --libs orrelin) -o "$c_example/orrelin-c-example"
    "$c_example/orrelin-c-example"
    rm -rf "$c_example"
fi
echo "package.sh: packages checked"
