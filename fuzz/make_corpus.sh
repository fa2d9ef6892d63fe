#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets with the built tools: real
# mailbags, envelope lists with fragments, envelope files with their bodies,
# data lines and carried files; and for the installer's targets the sample
# diskettes' own files (lists, setup file, message file, line table,
# archives, the start program) with edge cases beside them. Run from
# anywhere after a build that made the diskettes:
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
mkdir -p "$corpus"/{install_list,item_list,move_list,setup_file,message_file,drive_config,line_monitor}
mkdir -p "$corpus"/{attribute_file,batch_file,key_script,unpack_archive,settings_conversion}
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

# The installer's files. The diskettes' own files come from the built set.
disk1="$build/disks/disk1"
msgcomp="$build/messages/msgcomp"
dos() { sed -e 's/\r$//' -e 's/$/\r/'; }
cp "$disk1/INSTALL.LST" "$corpus/install_list/sample"
printf 'Title\r\nC(1,14,3,0,8)\r\nP:\\%%DIR\r\n' > "$corpus/install_list/no_monochrome"
printf 'Title\r\nM(0,7,7,0,0) C(1,14,3,0,16)\r\nP:\\%%DIR\r\n' > "$corpus/install_list/colour_too_large"
printf 'Title\r\nM ( 0 , 7.6 , 7, 0, 0 ) C(1,14,3,0)\r\n' > "$corpus/install_list/two_lines_spaced_colours"
printf 'Title\nm(0,7,7,0,0) c(1,14,3,0,8)\nb:\\%%dir\nu:\\%%dir\\%%DIR\nP:\\K7MAIL\\\nX\n\x1aP:\\AFTER\n' > "$corpus/install_list/lower_case_lf"

cp "$disk1/K7ITEMS.LST" "$corpus/item_list/sample"
printf ':\\MAILTOOL\r\n:\\MAILTOOL\r\n   \r\n:\\%%DIR\\MAILTOOL more words\r\n:\\K7MAIL]MAILTOOL\r\n' > "$corpus/item_list/names"
printf '' > "$corpus/item_list/empty"

cp "$disk1/K7MOVE.LST" "$corpus/move_list/sample"
printf ':\\%%DIR\\DATA.K7A\r\n\r\n:\\%%DIR\\DATA.K7A\r\n:\\NOWHERE.K7A\r\n:\\%%dir\\data.k7a' > "$corpus/move_list/repeated"

cp "$disk1/K7SETUP.DAT" "$corpus/setup_file/sample"
printf '' > "$corpus/setup_file/empty"
printf 'before\x1aafter\r\r\n\0end' > "$corpus/setup_file/control_bytes"

# The message file alone, with its cache, and a small one of every kind of
# text.
cp "$disk1/K7SVCMSG.ENC" "$corpus/message_file/sample"
"$msgcomp" cache msgcache.dat "$disk1/K7SVCMSG.ENC" > /dev/null
{ cat "$disk1/K7SVCMSG.ENC"; printf '%s' "$sep"; cat msgcache.dat; } > "$corpus/message_file/sample_cached"
printf 'module 1\n1 "One"\n2 "Unpacking <insert> to (HELP=UNPACK)"\n10 "\\x87\\x80"\n40 "Last"\nmodule 2\n1 "NAME.TXT"\n' > small.msg
"$msgcomp" build small.enc small.msg > /dev/null
"$msgcomp" cache small.dat small.enc 20 > /dev/null
cp small.enc "$corpus/message_file/small"
{ cat small.enc; printf '%s' "$sep"; cat small.dat; } > "$corpus/message_file/small_cached"

# drive.cfg as the run writes it, and its edge cases.
printf 'CDCC1E3082000000000\r\nEN\r\n' > "$corpus/drive_config/written"
printf 'DEC17000245F019\r\n' > "$corpus/drive_config/fifteen"
printf 'CCCNfff0g9A45x9999\r\nDE\r\n' > "$corpus/drive_config/odd_digits"
printf 'C' > "$corpus/drive_config/one_letter"

# The table file, a watch file, and what a modem line sends.
{ cat "$disk1/K7LINE.TBL"; printf '%sOK\r\n\x1a%s' "$sep" "$sep"; printf 'ATZ\r\033[1mOK\a\r\n\233?25lOK'; } > "$corpus/line_monitor/modem"
{ head -c 16 "$disk1/K7LINE.TBL"; printf '%s%s' "$sep" "$sep"; printf 'abc\x7f\r'; } > "$corpus/line_monitor/table_cut_short"

# Colours, then the sample set's attribute file.
printf '\x1e\x30\x00' > "$corpus/attribute_file/sample_colours"
printf '\x07\x70\x01\x07\x0f\x01\x09\x87\x8f\x81\x89\x70\x78\x70\x78\xf0\xf8\xf0\xf8\r\n' > "$corpus/attribute_file/mono"

# The start program of the set, and batch files that loop, call, shift
# and redirect.
{ dos < "$here/../disks/set/K7MAIL.BAT"; printf '%s@echo %%1 %%2%s' "$sep" "$sep"; printf 'notes\r\n'; } > "$corpus/batch_file/start_program"
printf '@echo off\r\n:again\r\necho %%1 >> F0.TXT\r\nshift\r\nif not "%%1"=="" goto again\r\ncall SUB %%0\r\ntype F0.TXT > F1.TXT\r\nif exist F1.TXT del F1.TXT\r\nif errorlevel 1 echo failed\r\nmd DIR\r\ncopy F* DIR\r\nren DIR\\F0.TXT G.TXT\r\nrd DIR\r\ngoto again\r\n%sSUB.BAT\r\n%sone\r\n' "$sep" "$sep" > "$corpus/batch_file/loops"

cp "$here/../tests/pc/fixtures/pcdemo.script" "$corpus/key_script/pcdemo"
printf 'typeahead "C:" Enter "\\K7MAIL" Enter F1 Ctrl+Alt+X Scan+200\r\nkey ScrollLock\nwait 18\nswap B none\nswap A 2\nmouse 25 80\nclick both\ndump out.txt attributes\n' > "$corpus/key_script/every_command"

# The set's archives, whole and joined, and a zip of the same members.
cp "$disk1/%DIR.K7A" "$corpus/unpack_archive/dir"
cp "$disk1/%DIR/MAN.K7A" "$corpus/unpack_archive/man"
mkdir -p zip/SUB && printf 'one\r\n' > zip/ONE.TXT && printf 'two\r\n' > zip/SUB/TWO.TXT
(cd zip && cmake -E tar cf ../members.zip --format=zip ONE.TXT SUB)
cp members.zip "$corpus/unpack_archive/zip"

printf 'USER=Alice\r\nPORT=com2\r\nSPEED=9600\r\n; a comment\r\n\r\nMAILDIR=C:\\MAIL\r\nEDITOR = edit \r\nCOLOUR=blue\r\n\x1aJUNK\r\n' > "$corpus/settings_conversion/every_name"
printf 'PORT=COM5\r\n' > "$corpus/settings_conversion/bad_port"
printf 'USER=a\r\nuser=b\r\n' > "$corpus/settings_conversion/twice"
