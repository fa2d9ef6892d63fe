#!/usr/bin/env bash
# The set-up step (cmake/setup.sh) on a machine of each kind: root, a user
# with sudo, a user without it, a failing apt-get, and one where every
# package is already there. The script runs with a PATH of its own, where
# apt-get, sudo and id are stand-ins that record what they were asked, so
# nothing is installed; dpkg-query is the real one, and the package
# "officemail-no-such-package" is never installed.
#
#   setup_test.sh SOURCE-DIR
set -euo pipefail

setup=$1/cmake/setup.sh
missing=officemail-no-such-package
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "setup_test: $case: $*"
    echo "--- output:"; cat "$scratch/out"
    echo "--- apt-get and sudo were asked:"; cat "$scratch/asked"
    failures=$((failures + 1))
}

# A bin folder with the real tools the script uses, and the stand-ins.
stand_ins() {
    local bin=$scratch/bin-$1 tool
    mkdir -p "$bin"
    for tool in dpkg-query sed dirname; do
        ln -sf "$(command -v "$tool")" "$bin/$tool"
    done
    printf '#!/bin/sh\necho "apt-get $*" >> "%s/asked"\nexit "${APT_STATUS:-0}"\n' "$scratch" > "$bin/apt-get"
    printf '#!/bin/sh\necho "${FAKE_UID:-0}"\n' > "$bin/id"
    if [ "$1" = sudo ]; then
        printf '#!/bin/sh\necho "sudo $*" >> "%s/asked"\nexec "$@"\n' "$scratch" > "$bin/sudo"
    fi
    if [ "$1" = bare ]; then
        # A machine on which none of the packages is installed.
        rm "$bin/dpkg-query"
        printf '#!/bin/sh\nexit 1\n' > "$bin/dpkg-query"
    fi
    chmod +x "$bin"/*
}
stand_ins sudo
stand_ins nosudo
stand_ins bare

# run_setup CASE UID SUDO|NOSUDO APT-STATUS ARG...: runs the script, leaving
# its output in out, what apt-get and sudo were asked in asked, and its
# exit status in $status.
run_setup() {
    case=$1 uid=$2 bin=$scratch/bin-$3 apt=$4
    shift 4
    : > "$scratch/asked"
    status=0
    env -i PATH="$bin" FAKE_UID="$uid" APT_STATUS="$apt" "$BASH" "$setup" "$@" \
        > "$scratch/out" 2>&1 || status=$?
}
expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
expect_said() { grep -qF -- "$1" "$scratch/out" || fail "does not say: $1"; }
expect_asked() { grep -qxF -- "$1" "$scratch/asked" || fail "was not run: $1"; }
expect_nothing_run() { [ ! -s "$scratch/asked" ] || fail "ran apt-get or sudo"; }

install_line="apt-get install -y -qq --no-install-recommends $missing"

run_setup "a dry run as root" 0 nosudo 0 --dry-run "$missing" coreutils
expect_status 0
expect_said "setup: missing Debian packages: $missing"
grep -q 'missing.*coreutils' "$scratch/out" && fail "names an installed package as missing"
expect_said "setup: would run: apt-get update -qq"
expect_said "setup: would run: $install_line"
expect_nothing_run

run_setup "an install as root" 0 nosudo 0 "$missing" coreutils
expect_status 0
expect_asked "apt-get update -qq"
expect_asked "$install_line"

run_setup "an install through sudo" 1000 sudo 0 "$missing"
expect_status 0
expect_asked "sudo $install_line"
expect_asked "$install_line"

run_setup "a dry run through sudo" 1000 sudo 0 --dry-run "$missing"
expect_status 0
expect_said "setup: would run: sudo $install_line"
expect_nothing_run

run_setup "neither root nor sudo" 1000 nosudo 0 "$missing"
expect_status 1
expect_said "setup: missing Debian packages: $missing"
expect_said "not root and there is no sudo"
expect_said "apt-get install $missing"
expect_nothing_run

run_setup "apt-get fails" 0 nosudo 100 "$missing"
expect_status 1
expect_said "setup: apt-get could not install: $missing"

run_setup "everything is installed" 1000 nosudo 0 coreutils
expect_status 0
expect_said "setup: the Debian packages that the build needs are installed"
expect_nothing_run

# Without arguments, the names of the list: on a machine without any of
# them, every one is named, and no comment or blank line is taken for one.
run_setup "the list" 0 bare 0 --dry-run
expect_status 0
named=$(sed -n 's/^setup: missing Debian packages: //p' "$scratch/out")
for name in cmake ninja-build libarchive-dev mandoc lintian libgmime-3.0-dev; do
    [[ " $named " == *" $name "* ]] || fail "does not name $name"
done
[[ $named != *'#'* && $(wc -w <<<"$named") -gt 20 ]] || fail "reads the list wrongly: $named"

if [ "$failures" -gt 0 ]; then
    echo "setup_test: $failures failures"
    exit 1
fi
echo "setup_test: every case passed"
