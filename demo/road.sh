#!/usr/bin/env bash
# The road of one message through the tools, run on sample mail in a
# temporary directory that is removed afterwards:
#
#   envelope list and files -> packsack -> mailbag -> opensack -> envelope
#   file, uxed.txt, carried files -> replymemo -> reply lines and memo ->
#   packsack (the reply bag) ; bagsweep clears the received files.
#
# Each step is a function that shows what it did; the steps run in the
# order of the road at the end of this file.
#
# Usage: road.sh --packsack PATH --opensack PATH --replymemo PATH --bagsweep PATH
set -euo pipefail

declare -A tool=()
while [ $# -gt 0 ]; do
  case "$1" in
    --replymemo | --bagsweep | --packsack | --opensack)
      [ $# -ge 2 ] || { echo "road.sh: $1 needs a path" >&2; exit 2; }
      tool[${1#--}]=$2
      shift 2
      ;;
    *)
      echo "road.sh: unknown argument $1" >&2
      exit 2
      ;;
  esac
done
for t in packsack opensack replymemo bagsweep; do
  [ -x "${tool[$t]:-}" ] || { echo "road.sh: no $t program given" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/road.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The sender's side (the office) and the PC's mail directory.
mkdir "$work/office" "$work/pc"

heading() { printf '\n=== %s\n' "$*"; }

# Shows a DOS text file indented, without its CRs and closing Ctrl-Z; with a
# count, only its
# first lines.
show() {
  local file=$1 lines=${2:-}
  printf -- '--- %s\n' "$file"
  if [ -n "$lines" ]; then
    head -n "$lines" "$work/$file" | sed -e 's/\r$//' -e 's/^/    /'
    printf '    ... (%d lines in all)\n' "$(wc -l < "$work/$file")"
    return
  fi
  # The substitution drops the last line ends, so a last line without one
  # still ends the picture.
  printf '%s\n' "$(sed -e 's/\r$//' -e 's/\x1a$//' "$work/$file")" | sed 's/^/    /'
}

# Writes each argument as a DOS text line to standard output.
dos_lines() { printf '%s\r\n' "$@"; }

# Runs a tool in the work directory, showing the command as typed there.
run_tool() {
  local name=$1
  shift
  local shown=$name arg
  for arg in "$@"; do
    case "$arg" in *' '*) shown+=" \"$arg\"" ;; *) shown+=" $arg" ;; esac
  done
  printf '$ %s\n' "$shown"
  (cd "$work" && "${tool[$name]}" "$@")
}

files() {
  printf -- '--- files in %s/\n' "$1"
  (cd "$work/$1" && ls -1 | sed 's/^/    /')
}

# The office writes a message for the PC user: an envelope list, a text
# body and a binary attachment.
write_mail() {
  heading "The office writes a message"
  dos_lines 'FROM: ANNA ROSS' \
            'TO: PC USER' \
            'TO: TOM WEBB' \
            'CC: FINANCE' \
            'SUBJECT: Budget for the spring fair' \
            'FILE/BOD:MEMO0001.TXT' \
            'FILE/BIN:BUDGET.XLS' \
            '<END OF MESSAGE>' > "$work/office/ENVELOPE.LST"
  dos_lines 'Could you look over the figures before Thursday?' \
            'The stalls are up by a tenth on last year.' '' 'Anna' > "$work/office/MEMO0001.TXT"
  # A binary attachment: every byte value, then a long run of zero bytes.
  { for i in $(seq 0 255); do printf "\\$(printf '%03o' "$i")"; done
    head -c 300 /dev/zero; } > "$work/office/BUDGET.XLS"
  show office/ENVELOPE.LST
  show office/MEMO0001.TXT
  printf -- '--- office/BUDGET.XLS: %d bytes of binary data\n' "$(wc -c < "$work/office/BUDGET.XLS")"
}

# packsack builds the bag that travels to the PC.
pack_step() {
  heading "packsack: the message and its files go into a mailbag"
  run_tool packsack "mail for pc user" office/ENVELOPE.LST pc/MAILBAG.TXT
  show pc/MAILBAG.TXT 24
  show office/packsack.log
}

# opensack unpacks the bag on the PC.
open_step() {
  heading "opensack: the mailbag is unpacked"
  run_tool opensack pc/MAILBAG.TXT pc/ENVELOPE.TXT
  show uxed.txt
  show pc/ENVELOPE.TXT
  show pc/MEMO0001.TXT
  if cmp -s "$work/office/BUDGET.XLS" "$work/pc/BUDGET.XLS"; then
    printf -- '--- pc/BUDGET.XLS: identical to the one the office sent\n'
  else
    printf 'road.sh: pc/BUDGET.XLS differs from the one the office sent\n'
    exit 1
  fi
  show pc/opensack.log
}

# The reply: envelope lines that answer the mail, and the body turned into
# a reply memo.
reply_step() {
  heading "replymemo: reply lines and a reply memo"
  run_tool replymemo pc/ENVELOPE.TXT pc/REPLY.LST
  show pc/REPLY.LST
  show pc/MEMO0001.TXT
}

# The reply travels back in a bag of its own, built from the reply lines.
reply_bag_step() {
  heading "packsack: the reply goes into a bag for the office"
  run_tool packsack "reply from pc user" pc/REPLY.LST office/REPLY.TXT
  printf -- '--- office/REPLY.TXT: its markers and section headers\n'
  grep -a -E '^<(START OF|END OF|FILE/|RECORD=)' "$work/office/REPLY.TXT" |
    sed -e 's/\r$//' -e 's/^/    /'
}

# The sweep: the files that the received bag named go, with their companions.
sweep_step() {
  heading "bagsweep: the files that the received bag named are deleted"
  # A companion file of the attachment, which the sweep removes with it.
  printf 'companion' > "$work/pc/BUDGET.XLSA"
  files pc
  run_tool bagsweep pc/MAILBAG.TXT
  files pc
}

write_mail
pack_step
open_step
reply_step
reply_bag_step
sweep_step
printf '\n(The sample mail in %s has been removed.)\n' "$work"
