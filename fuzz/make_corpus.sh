#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets with the built tools: real
# mailbags, envelope lists with fragments, envelope files with their bodies,
# data lines and carried files. Run from anywhere after a build:
#   fuzz/make_corpus.sh build/gcc
set -euo pipefail
build=$(cd "${1:?usage: make_corpus.sh <build dir>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
packsack="$build/tools/packsack/packsack"
opensack="$build/tools/opensack/opensack"
corpus="$here/corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir in out keep

# Carried files: a text body, bytes with runs and partial groups, a text
# with CR CR LF and lone CR line ends.
printf 'Dear Bob,\r\nthe figures are attached.\r\n\r\nAlice\r\n' > in/body.txt
{ printf 'ab'; head -c 200 /dev/zero; printf '\001\002\003\377\376'; head -c 7 /dev/zero | tr '\0' 'A'; } > in/data.bin
printf 'one\r\r\ntwo\rthree\nfour' > in/notes.txt
printf 'fixed\000record\000' > in/fixed.dat
printf 'TO: BOB\r\nCC: CAROL\r\nFROM: ALICE\r\nSUBJECT: Figures\r\nFILE/BOD:body.txt\r\nFILE/BIN:data.bin\r\nFILE/TEX:notes.txt*FILE/FIX:fixed.dat\r\n<END OF MESSAGE>\r\n' > in/env.lst
printf 'TO: DAVE\r\nSUBJECT: Empty\r\n<END OF MESSAGE>\r\n' > in/empty.lst
"$packsack" "first bag" in/env.lst one.bag > /dev/null
"$packsack" "first bag" in/env.lst two.bag > /dev/null
"$packsack" "second bag" in/empty.lst two.bag > /dev/null
"$packsack" "keyed" in/env.lst keyed.bag key > /dev/null

# Keep-encoded: the attachments come out as fragments, which a new bag
# carries unchanged.
"$opensack" one.bag keep/env.txt 1 > /dev/null
printf 'TO: ERIN\r\nFILE/BOD:body.txt\r\nFILE/BIN:data.bin\r\nFILE/TEX:notes.txt\r\n' > keep/env.lst
"$packsack" "passed on" keep/env.lst passed.bag > /dev/null
"$opensack" one.bag out/env.txt > /dev/null

rm -rf "$corpus"
mkdir -p "$corpus"/{bagmail_bag,bagmail_message,bagsweep_bag,opensack_bag,packsack_bag,decode_line,path,replymemo_pass,round_trip}
cp one.bag two.bag passed.bag "$corpus/opensack_bag/"

# bagmail: the bags, the messages it makes of them (one an mbox), and a
# message of a mail program's with an attachment and a body in two forms.
cp one.bag two.bag "$corpus/bagmail_bag/"
"$build/tools/bagmail/bagmail" export --eml eml --date @0 two.bag
"$build/tools/bagmail/bagmail" export --mbox "$corpus/bagmail_message/two.mbox" --date @0 two.bag
n=0
for m in eml/*.eml; do n=$((n + 1)); cp "$m" "$corpus/bagmail_message/bag-$n.eml"; done
printf '%s\n' 'From: =?utf-8?q?J=C3=BCrgen?= <j@example.org>' 'To: bob@example.org' \
    'Subject: =?utf-8?b?TWVudcO8?=' 'MIME-Version: 1.0' 'Content-Type: multipart/mixed; boundary="a"' '' \
    '--a' 'Content-Type: multipart/alternative; boundary="b"' '' '--b' 'Content-Type: text/plain; charset=latin1' \
    'Content-Transfer-Encoding: quoted-printable' '' 'caf=E9 =' 'at noon' '--b' 'Content-Type: text/html' '' \
    '<p>caf&eacute;</p>' '--b--' '--a' 'Content-Type: application/pdf' \
    "Content-Disposition: attachment; filename*=utf-8''..%2Fmen%C3%BC.pdf" 'Content-Transfer-Encoding: base64' '' \
    'JVBERi0xLjQK' '--a--' > "$corpus/bagmail_message/mail-program.eml"

# The list, then each file after a "%%" separator line.
sep=$'\n%%\n'
pack_seed() {
    local name=$1 list=$2
    shift 2
    { cat "$list"; for f in "$@"; do printf '%s' "$sep"; cat "$f"; done; } > "$corpus/packsack_bag/$name"
}
sed -e 's/body.txt/f0/; s/data.bin/f1/; s/notes.txt/f2/; s/fixed.dat/f3/' in/env.lst > list.a
pack_seed files list.a in/body.txt in/data.bin in/notes.txt in/fixed.dat
sed -e 's/body.txt/f0/; s/data.bin/f1/; s/notes.txt/f2/' keep/env.lst > list.b
pack_seed fragments list.b keep/body.txt keep/data.bin keep/notes.txt
printf 'FILE/BIN:list.txt\r\nFILE/BIN:mail.bag\r\nFILE/BIN:..\r\nFILE/BIN:\r\n' > list.c
pack_seed self list.c

# An offset byte, a flags byte (1: text, 2: table), then data lines; the
# key "key" gives the offset 53.
lines_of() { awk -v h="$2" 'f && /^</ {exit} f {print} index($0, h) == 1 {getline; f = 1}' "$1" | tr -d '\r'; }
{ printf '0\000'; lines_of one.bag '<FILE/BIN:data.bin>'; } > "$corpus/decode_line/binary"
{ printf '0\001'; lines_of one.bag '<FILE/BOD:body.txt>'; } > "$corpus/decode_line/text"
{ printf '0\003'; lines_of one.bag '<FILE/TEX:notes.txt>'; } > "$corpus/decode_line/text_table"
{ printf '\065\000'; lines_of keyed.bag '<FILE/BIN:data.bin>'; } > "$corpus/decode_line/keyed"

# Entries, header names and paths.
printf 'FILE/BOD:C:\\MAIL\\X.TXT' > "$corpus/path/entry"
printf 'FILE/DX:REPORT.DOC and more words\n' > "$corpus/path/entry_words"
printf 'C:\\MAIL\\IN\\BAG.TXT' > "$corpus/path/dos_path"
printf 'my mail/in box/env.txt' > "$corpus/path/blanks"
printf 'A:BAG.TXT' > "$corpus/path/drive"
printf 'DISK$USER:[MAIL.IN]BAG.TXT' > "$corpus/path/brackets"

# The envelope file that opensack wrote, then the body it names, renamed.
sed -e 's/body.txt/b0/' out/env.txt > env.b
{ cat env.b; printf '%s' "$sep"; cat out/body.txt; } > "$corpus/replymemo_pass/one_message"
printf 'FILE/BOD:b0\r\nSUBJECT: late\r\nTO: X\r\nFILE/BOD:b1\r\n<END OF MESSAGE>\r\nFILE/BOD:b0\r\nFILE/BOD:in.txt\r\nFILE/BOD:zuvtmp.tmp\r\n%s%s' \
    "$sep" "$sep" > "$corpus/replymemo_pass/names"

# A record type byte (1, 2 or 3 by its value modulo 3), a key length byte,
# the key, then the carried file.
{ printf '\000\000'; cat in/body.txt; } > "$corpus/round_trip/text"
{ printf '\000\003key'; cat in/notes.txt; } > "$corpus/round_trip/text_keyed"
{ printf '\001\000'; cat in/data.bin; } > "$corpus/round_trip/binary"
{ printf '\002\001A'; cat in/fixed.dat; } > "$corpus/round_trip/fixed_keyed"
{ printf '\001\000'; head -c 300 /dev/zero; } > "$corpus/round_trip/zeros"

# A mailbag named "bagA" with entries before and after its first
# "<START OF FILES>", then the files beside it; "bag" names the mailbag as
# a companion.
printf 'FILE/BIN:f0\r\nFILE/TEX:f1\r\nFILE/BIN:bag\r\n<START OF FILES>\r\nFILE/BIN:f2\r\n%s%s%s%s%s%s' \
    "$sep" zero "$sep" one "$sep" two > "$corpus/bagsweep_bag/one_bag"
printf 'FILE/BIN:..\r\nFILE/BIN:\r\nFILE/BIN:C:\\f0\r\nFILE/BIN:bagA\r\nFILE/BOD:f\r\nFILE/BIN:%s\r\n%s%s%s%s' \
    "$(head -c 120 /dev/zero | tr '\0' n)" "$sep" zero "$sep" fA > "$corpus/bagsweep_bag/names"
