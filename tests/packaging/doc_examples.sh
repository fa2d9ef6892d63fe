#!/usr/bin/env bash
# Runs the shell examples of a Markdown file as a reader would paste them
# into one fresh shell: every block fenced as ```sh example, in order, in a
# shell that stops at the first failing command, in an empty scratch
# directory, with the built programs on PATH and nothing of this machine's
# user in the way (no runtime directory, no configuration, temporary files
# in the scratch directory). A failure, or output other than the one the
# file shows, names the example's line.
#
#   doc_examples.sh FILE.md PROGRAM...   (PATH, or NAME=PATH)
set -euo pipefail

doc=$1
shift

scratch=$(mktemp -d)
cleanup() {
    # A driver that an example started and did not stop is stopped here,
    # so a failing example leaves nothing running.
    TMPDIR=$scratch/tmp env -u XDG_RUNTIME_DIR -u INSTALLER_DRIVER \
        "$scratch/bin/commdrv" stop >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/bin" "$scratch/tmp" "$scratch/config" "$scratch/work"
# A PROGRAM is a path, linked under its own name, or NAME=PATH.
for program in "$@"; do
    case $program in
        *=*) ln -sf "${program#*=}" "$scratch/bin/${program%%=*}" ;;
        *) ln -sf "$program" "$scratch/bin/$(basename "$program")" ;;
    esac
done

# One script of all the examples, each announced with the line of its
# fence. An example followed by a block fenced as ```output must print
# exactly that block.
awk -v doc="$doc" -v dir="$scratch" '
    { line[NR] = $0 }
    END {
        count = 0
        for (i = 1; i <= NR; i++) {
            if (line[i] !~ /^```sh example[[:space:]]*$/)
                continue
            start = i; count++
            body = ""
            for (i++; i <= NR && line[i] !~ /^```[[:space:]]*$/; i++)
                body = body line[i] "\n"
            k = i + 1
            while (k <= NR && line[k] ~ /^[[:space:]]*$/)
                k++
            printf "example_line=%d\necho \"== %s, the example at line %d\"\n", start, doc, start
            if (k <= NR && line[k] ~ /^```output[[:space:]]*$/) {
                expected = dir "/expected-" start
                got = dir "/got-" start
                printf "" > expected
                for (k++; k <= NR && line[k] !~ /^```[[:space:]]*$/; k++)
                    print line[k] > expected
                close(expected)
                printf "{\n%s} > \"%s\"\ncat \"%s\"\ndiff -u --strip-trailing-cr \"%s\" \"%s\"\n", body, got, got, expected, got
            } else {
                printf "%s", body
            }
        }
        if (count == 0)
            print "echo \"doc_examples: no examples\"; exit 1"
    }
' "$doc" > "$scratch/examples.sh"

cd "$scratch/work"
env -u XDG_RUNTIME_DIR -u INSTALLER_DRIVER \
    PATH="$scratch/bin:$PATH" TMPDIR="$scratch/tmp" XDG_CONFIG_HOME="$scratch/config" \
    bash -c 'set -euo pipefail
             trap '\''echo "doc_examples: the example at line $example_line of '"$doc"' failed"'\'' ERR
             source "$0"' "$scratch/examples.sh"
echo "doc_examples: every example of $doc ran"
