#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need and that
# are not installed yet: as root through apt-get, otherwise through sudo.
# Packages that are already there are left alone, so a second run changes
# nothing. When neither root nor sudo can install them, it names the
# missing packages and the command to run, and ends with status 1.
#
#   cmake/setup.sh [--dry-run] [PACKAGE...]
#
# Without packages, it takes those of cmake/debian-packages.txt. With
# --dry-run it names the missing packages and the commands it would run,
# and runs none of them. On a system without dpkg and apt it only says what
# the build needs.
set -euo pipefail

list=$(dirname "$0")/debian-packages.txt

usage() {
    echo "usage: cmake/setup.sh [--dry-run] [PACKAGE...]"
    echo "Installs the packages of $list (or those given) that are missing."
}

dry_run=false
packages=()
while [ $# -gt 0 ]; do
    case $1 in
        --dry-run) dry_run=true ;;
        -h | --help) usage; exit 0 ;;
        -*) echo "setup: unknown option $1" >&2; usage >&2; exit 2 ;;
        *) packages+=("$1") ;;
    esac
    shift
done
if [ ${#packages[@]} -eq 0 ]; then
    # One name a line; '#' starts a comment.
    mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$list")
fi

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "setup: no dpkg or apt here, so nothing is installed; the build needs the" \
         "equivalents of these Debian packages: ${packages[*]}" >&2
    exit 0
fi

declare -A installed=()
while IFS=$'\t' read -r name status; do
    [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: the Debian packages that the build needs are installed"
    exit 0
fi
echo "setup: missing Debian packages: ${missing[*]}"

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    {
        echo "setup: cannot install them: this is not root and there is no sudo."
        echo "setup: as root, run: apt-get update && apt-get install ${missing[*]}"
    } >&2
    exit 1
fi
update=("${as_root[@]}" apt-get update -qq)
install=("${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}")

if $dry_run; then
    echo "setup: would run: ${update[*]}"
    echo "setup: would run: ${install[*]}"
    exit 0
fi
echo "setup: running: ${install[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${update[@]}" || ! "${install[@]}"; then
    echo "setup: apt-get could not install: ${missing[*]}" >&2
    exit 1
fi
