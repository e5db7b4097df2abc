#!/usr/bin/env bash
# Runs CI as a machine that has never built the project would: makes a fresh Debian 12 root with
# debootstrap (the minimal variant) from the Debian archive this machine's apt sources name,
# clones the repository into it under a private (0700) folder at a deep path, and runs
# `bash .ci/run` there in a chroot with CI=true, a clean environment (but for ORRELIN_JOBS and
# CMAKE_BUILD_PARALLEL_LEVEL, when set) and no standard input. A package that a stage uses
# without installing it fails here, as does a test that depends on the folders above the clone.
# Takes long (the whole of CI plus every package download), so it is not part of CI itself: run
# it whenever a stage's packages change (see the README).
#
#   scripts/fresh-machine-check.sh [options] [-- COMMAND...]
#     --ref REF       the commit to clone (default HEAD)
#     --stages "S..." run only these stages of .ci/run (default: all)
#     --keep          keep the root afterwards (it is removed otherwise)
#     --no-cache      download every package again (by default the downloaded .deb files are
#                     kept in /var/cache/orrelin-fresh-machine between runs; nothing installed
#                     is kept)
#     --log FILE      the run's log (default: a file beside the root, named at the start)
#     COMMAND         run this in the clone instead of .ci/run, e.g. -- scripts/demo.sh
#
# The host is left as it was: /proc, /sys and /dev are mounted inside the root only and are
# unmounted at the end, whatever happens; nothing is installed on the host but debootstrap.
# Needs root. Exits with the status of the command run in the root (1 when the root could not
# be made).
set -euo pipefail
cd "$(dirname "$0")/.."
repository=$PWD
source scripts/lib/packages.sh

ref=HEAD
stages=""
keep=false
cache=/var/cache/orrelin-fresh-machine
log=""
command=()
while [ $# -gt 0 ]; do
    case "$1" in
        --ref) ref=$2; shift 2 ;;
        --stages) stages=$2; shift 2 ;;
        --keep) keep=true; shift ;;
        --no-cache) cache=""; shift ;;
        --log) log=$2; shift 2 ;;
        --) shift; command=("$@"); break ;;
        *) echo "fresh-machine-check: unknown option $1 (see the top of $0)" >&2; exit 2 ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-machine-check: needs root (debootstrap, chroot and mounts)" >&2
    exit 2
fi
commit=$(git -C "$repository" rev-parse --verify "$ref^{commit}")
install_stage_packages fresh-machine

# The Debian archive and suites this machine installs from (apt's deb822 or one-line sources).
debian_sources() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
             /URIs:[^\n]*debian/ && /Types:[^\n]*deb( |$|\n)/ {
                 uri = ""; suites = ""; components = ""
                 for (i = 1; i <= NF; i++) {
                     if ($i ~ /^URIs:/) { uri = $i; sub(/^URIs: */, "", uri) }
                     if ($i ~ /^Suites:/) { suites = $i; sub(/^Suites: */, "", suites) }
                     if ($i ~ /^Components:/) { components = $i; sub(/^Components: */, "", components) }
                 }
                 n = split(suites, s, " ")
                 for (j = 1; j <= n; j++) print "deb " uri " " s[j] " " components
             }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        grep -E '^deb +(\[[^]]*\] +)?https?://[^ ]*debian' "$file" | sed -E 's/\[[^]]*\] +//' || true
    done
}
mapfile -t sources < <(debian_sources)
mirror=$(printf '%s\n' "${sources[@]}" | awk '$3 == "bookworm" { print $2; exit }')
if [ -z "$mirror" ]; then
    echo "fresh-machine-check: no Debian 12 (bookworm) archive in this machine's apt sources" >&2
    exit 1
fi

root=$(mktemp -d /var/tmp/orrelin-fresh-machine.XXXXXX)
# A machine's / is open to every user (a test runs a program as nobody).
chmod 0755 "$root"
log=${log:-$root.log}
mounts=()
cleanup() {
    local status=$? mount process
    # Whatever still runs inside the root (a stopped check) goes first, so its mounts can go.
    for process in /proc/[0-9]*; do
        case "$(readlink "$process/root" 2>/dev/null)" in
            "$root" | "$root"/*) kill -9 "${process#/proc/}" 2>/dev/null || true ;;
        esac
    done
    pkill -f "debootstrap .* $root " 2>/dev/null || true
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        mount=${mounts[i]}
        umount -R "$mount" 2>/dev/null || umount -R -l "$mount" 2>/dev/null || true
    done
    # And what debootstrap mounted itself, if it was stopped halfway.
    awk -v root="$root" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo |
        sort -r | while read -r mount; do umount -l "$mount" 2>/dev/null || true; done
    # What this run downloaded stays for the next one (the root is no mount any more).
    if [ -n "$cache" ] && [ -d "$root/var/cache/apt/archives" ]; then
        find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' \
            -exec cp -ln -t "$cache/archives" {} + 2>/dev/null || true
    fi
    if grep -qE " $root(/| )" /proc/self/mountinfo; then
        echo "fresh-machine-check: something is still mounted under $root; left in place" >&2
    elif $keep; then
        echo "fresh-machine-check: the root stays in $root"
    else
        rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A chroot sees the host's kernel; these are the only mounts, each inside the root.
mount_inside() {
    local target=$root$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounts+=("$target")
    mount --make-rslave "$target"
}

# Everything below goes to the terminal and to the log.
exec > >(tee "$log") 2>&1
echo "fresh-machine-check: $(date -u +%FT%TZ) commit $commit from $mirror into $root"
started=$SECONDS
debootstrap_options=(--variant=minbase)
if [ -n "$cache" ]; then
    mkdir -p "$cache/debootstrap"
    debootstrap_options+=(--cache-dir="$cache/debootstrap")
fi
if ! debootstrap "${debootstrap_options[@]}" bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1; then
    tail -n 20 "$root.debootstrap.log"
    echo "fresh-machine-check: debootstrap failed (log: $root.debootstrap.log)"
    exit 1
fi
rm -f "$root.debootstrap.log"
echo "fresh-machine-check: a minimal Debian 12 root in $((SECONDS - started)) s"
# The packages downloaded by earlier runs, as hard links (before the root becomes a mount of its
# own, across which no link is made): each root has its own apt cache and its own lock, so that
# two checks can run side by side.
if [ -n "$cache" ]; then
    mkdir -p "$cache/archives"
    find "$cache/archives" -maxdepth 1 -name '*.deb' \
        -exec cp -l -t "$root/var/cache/apt/archives" {} + || true
fi

printf '%s\n' "${sources[@]}" >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The root is a mount of its own, as a machine's / is, so that the mount table seen inside lists
# "/" (the volume tests look for it); private, so that nothing mounted inside reaches the host.
mount --bind "$root" "$root"
mounts+=("$root")
mount --make-private "$root"
mount_inside /proc -t proc proc
mount_inside /sys --rbind /sys
mount_inside /dev --rbind /dev

# A private folder, as /root is, holding a clone at a path longer than 150 characters.
clone=/root/fresh-machine-check/a-folder-whose-long-name-pushes-the-clone-well-past-the-lengths-that-unix-socket-paths-and-terminal-column-widths-allow/main/orrelin
mkdir -p "$root$(dirname "$clone")"
chmod 0700 "$root/root" "$root/root/fresh-machine-check"
git clone --quiet --no-local --no-checkout "$repository" "$root$clone"
git -C "$root$clone" checkout --quiet "$commit"
echo "fresh-machine-check: cloned into $clone (${#clone} characters) under a 0700 folder"

if [ ${#command[@]} -eq 0 ]; then
    read -r -a stage_list <<<"$stages"
    command=(bash .ci/run "${stage_list[@]}")
fi
printf -v quoted '%q ' "${command[@]}"
echo "fresh-machine-check: running $quoted"
status=0
# The one setting that passes into the clean environment: how many jobs to build with.
jobs_settings=()
for variable in ORRELIN_JOBS CMAKE_BUILD_PARALLEL_LEVEL; do
    if [ -n "${!variable:-}" ]; then
        jobs_settings+=("$variable=${!variable}")
    fi
done
chroot "$root" /usr/bin/env -i CI=true HOME=/root "${jobs_settings[@]}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd $(printf %q "$clone") && exec $quoted" </dev/null 2>&1 || status=$?
echo "fresh-machine-check: $quoted exited with $status after $((SECONDS - started)) s in all"
exit "$status"
