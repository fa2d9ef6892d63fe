#!/usr/bin/env bash
# The bash completions of completions/: every file registers a completion
# for the program it is named after, and each program's command lines
# complete as a user would expect, in a folder with a few mail files.
#
#   completion_test.sh COMPLETIONS-DIR BASH-COMPLETION-SCRIPT
set -uo pipefail

dir=$(realpath "$1")
# shellcheck disable=SC1090
source "$2"
for file in "$dir"/*; do
    # shellcheck disable=SC1090
    source "$file"
done

# Outside a real completion, compopt has nothing to set.
compopt() { builtin compopt "$@" 2>/dev/null || true; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" && touch ENV.LST OUT.BAG hello.msg
failures=0

# The replies to a command line whose last word is being completed (an
# empty one after a trailing space), sorted, on one line.
complete_line() {
    local line=$1 func
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    func=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    [ -n "$func" ] || { echo "(no completion)"; return; }
    "$func" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -s -d ' ' -
}

for file in "$dir"/*; do
    name=$(basename "$file")
    complete -p "$name" >/dev/null 2>&1 || { echo "completion_test: $file completes no $name"; failures=$((failures + 1)); }
done

# A command line, then what it completes to.
while IFS='|' read -r line expected; do
    got=$(complete_line "$line")
    if [ "$got" != "$expected" ]; then
        echo "completion_test: \"$line\" gives \"$got\", expected \"$expected\""
        failures=$((failures + 1))
    fi
done <<'EOF'
packsack --|--help --version
packsack info E|ENV.LST
packsack info ENV.LST O|OUT.BAG
packsack info ENV.LST OUT.BAG |
opensack O|OUT.BAG
opensack OUT.BAG E|ENV.LST
opensack OUT.BAG ENV.LST |0 1
replymemo ENV.LST h|hello.msg
bagsweep --v|--version
bagmail |--help --version export import
bagmail export --|--date --eml --key --maildir --mbox
bagmail export --mbox O|OUT.BAG
bagmail export --eml mail --date |
bagmail import --|--list
bagmail import --list E|ENV.LST
bagmail import --list ENV.LST h|hello.msg
bagsweep O|OUT.BAG
commdrv s|start status stop
commdrv start --|--line --log --port --socket
commdrv status --|--socket
commdrv start --line |file: none serial: tcp:
commdrv run --line file:E|ENV.LST
commdrv start --socket O|OUT.BAG
commdrv start --port |
officemail-msgcomp |--help --version build cache list names
officemail-msgcomp build X.ENC h|hello.msg
officemail-msgcomp list X.ENC hello.msg |
officemail-installer --|--help --version
officemail-pcdemo -|--help --version
EOF

if [ "$failures" -gt 0 ]; then
    echo "completion_test: $failures failures"
    exit 1
fi
echo "completion_test: every completion gave what it should"
