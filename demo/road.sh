#!/usr/bin/env bash
# The road of one message through the tools, run on sample mail in a
# temporary directory that is removed afterwards. Each step is a function
# that works in the mail directory and shows what it did; the steps run in
# the order of the road at the end of this file.
#
# Usage: road.sh --replymemo PATH --bagsweep PATH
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
for t in replymemo bagsweep; do
  [ -x "${tool[$t]:-}" ] || { echo "road.sh: no $t program given" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/road.XXXXXX")
trap 'rm -rf "$work"' EXIT
mail=$work/mail
mkdir "$mail"

heading() { printf '\n=== %s\n' "$*"; }

# Shows a DOS text file indented, without its CRs.
show() {
  printf -- '--- %s\n' "$1"
  sed -e 's/\r$//' -e 's/^/    /' "$mail/$1"
  # A last line without a line end still ends the picture.
  [ -z "$(tail -c 1 "$mail/$1")" ] || echo
}

# Writes each argument as a DOS text line to standard output.
dos_lines() { printf '%s\r\n' "$@"; }

# Runs a tool in the mail directory, showing the command as typed there.
run_tool() {
  local name=$1
  shift
  printf '$ %s %s\n' "$name" "$*"
  (cd "$mail" && "${tool[$name]}" "$@")
}

files() {
  printf -- '--- files in the mail directory\n'
  (cd "$mail" && ls -1 | sed 's/^/    /')
}

# The mail as the receiving side leaves it: the mailbag received from the
# office host, the envelope lines taken out of it, and the carried files.
# The bag's file sections are left out: the sweep reads no further than
# "<START OF FILES>", and the reply works from the envelope lines.
make_sample_mail() {
  heading "Received mail"
  local envelope=(
    'FROM: ANNA ROSS'
    'TO: PC USER'
    'TO: TOM WEBB'
    'CC: FINANCE'
    'SUBJECT: Budget for the spring fair'
    'FILE/BOD:MEMO0001.TXT'
    'FILE/DX:BUDGET.XLS'
    '<END OF MESSAGE>'
    'FROM: TOM WEBB'
    'TO: PC USER'
    'SUBJECT: Room booked for Friday'
    '<END OF MESSAGE>')
  {
    dos_lines '<START OF BAG>' 'MAIL FOR PC USER' '<START OF ENVELOPES>'
    dos_lines "${envelope[@]}"
    dos_lines '<START OF FILES>' '<END OF BAG>'
  } > "$mail/MAILBAG.TXT"
  dos_lines "${envelope[@]}" > "$mail/ENVELOPE.TXT"
  dos_lines 'Could you look over the figures before Thursday?' \
            'The stalls are up by a tenth on last year.' '' 'Anna' > "$mail/MEMO0001.TXT"
  printf 'spreadsheet bytes' > "$mail/BUDGET.XLS"
  # A companion file of the attachment, which the sweep removes with it.
  printf 'companion' > "$mail/BUDGET.XLSA"
  show ENVELOPE.TXT
  show MEMO0001.TXT
}

# The reply: envelope lines that answer the first recipient's mail, and the
# body turned into a reply memo.
reply_step() {
  heading "replymemo: reply lines and a reply memo"
  run_tool replymemo ENVELOPE.TXT REPLY.TXT
  show REPLY.TXT
  show MEMO0001.TXT
}

# The sweep: the files that the bag's entries name go, with their companions.
sweep_step() {
  heading "bagsweep: the files that the bag named are deleted"
  files
  run_tool bagsweep MAILBAG.TXT
  files
}

make_sample_mail
reply_step
sweep_step
printf '\n(The sample mail in %s has been removed.)\n' "$work"
