#!/usr/bin/env python3
"""bagmail end to end, checked by readers that are not bagmail's own:
Python's mailbox and email modules (default policy) read every export, and
notmuch indexes a Maildir where it is installed. The round trips go through
the real tools: packsack builds the bags, opensack unpacks them.

    mail_round_trip_test.py BAGMAIL PACKSACK OPENSACK [PEAK-PROBE]

PEAK-PROBE, a program that runs another and reports its peak memory, lets
the hostile inputs' runs be measured; without it they are only run.
"""
import email
import email.policy
import mailbox
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

BAGMAIL = PACKSACK = OPENSACK = PEAK_PROBE = ""

CRLF = b"\r\n"


def dos(lines):
    return b"".join(line + CRLF for line in lines)


def run(args, cwd, timeout=120):
    env = dict(os.environ, MAILBAG_LOCK_WAIT="0", TMPDIR=cwd)
    return subprocess.run(args, cwd=cwd, capture_output=True, timeout=timeout, env=env)


def read_policy(f):
    return email.message_from_binary_file(f, policy=email.policy.default)


# Two messages: one with a body in code page 437, an attachment and an
# envelope line of the office's own; one whose body names the same body
# file, as packsack's envelope lists do, and a text entry.
ENVELOPE = dos([
    b"TO: BOB",
    b"CC: CAROL",
    b"FROM: ALICE",
    b"SUBJECT: Lunch \x81ber alles",   # 0x81 is u with diaeresis
    b"PRIORITY: HIGH",
    b"FILE/BOD:BODY.TXT",
    b"FILE/BIN:MENU.BIN",
    b"<END OF MESSAGE>",
    b"TO:CAROL",
    b"BCC: DAVE",
    b"FROM:BOB",
    b"SUBJECT: Re: Lunch",
    b"FILE/BOD:BODY.TXT",
    b"FILE/TEX:NOTES.TXT",
    b"<END OF MESSAGE>",
])
BODY = b"Bob,\r\nshall we meet at noon? Gr\x81\xe1e\r\nFrom the office, \xc9\xcd\xbb\r\n"
MENU = bytes(range(256)) * 40 + b"\x00" * 300
NOTES = b"1. soup\r\n2. bread\r\n"


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bagmail-test-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, data):
        os.makedirs(os.path.dirname(self.path(name)) or self.dir, exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def bagmail(self, *args):
        return run([BAGMAIL, *args], self.dir)

    def make_bag(self, name="OUT.BAG"):
        self.write("out/ENV.LST", ENVELOPE)
        self.write("out/BODY.TXT", BODY)
        self.write("out/MENU.BIN", MENU)
        self.write("out/NOTES.TXT", NOTES)
        r = run([PACKSACK, "to the office", "out/ENV.LST", name], self.dir)
        self.assertEqual(r.returncode, 0, r.stdout)
        return name

    def opened(self, bag, folder):
        """The envelope lines and files that opensack makes of a bag."""
        os.makedirs(self.path(folder))
        r = run([OPENSACK, bag, os.path.join(folder, "ENVELOPE.TXT")], self.dir)
        self.assertEqual(r.returncode, 0, r.stdout)
        files = {}
        for name in os.listdir(self.path(folder)):
            if name not in ("ENVELOPE.TXT", "opensack.log"):
                files[name] = self.read(os.path.join(folder, name))
        return self.read(os.path.join(folder, "ENVELOPE.TXT")), files

    def export(self, kind, target, bag, *more):
        r = self.bagmail("export", "--" + kind, target, "--date", "2024-05-01T09:30:00Z", *more, bag)
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(r.stdout, b"")
        return r

    def messages(self, kind, target):
        if kind == "mbox":
            box = mailbox.mbox(self.path(target), factory=read_policy)
            result = list(box)
            box.close()
            return result
        if kind == "maildir":
            return [m for _, m in sorted(mailbox.Maildir(self.path(target), factory=read_policy).items(),
                                         key=lambda kv: kv[1]["Subject"])]
        result = []
        for name in sorted(os.listdir(self.path(target))):
            with open(self.path(target, name), "rb") as f:
                result.append(read_policy(f))
        return sorted(result, key=lambda m: m["Subject"])


class ExportReadByMailLibraries(Scratch):
    def check_messages(self, msgs, kind):
        self.assertEqual(len(msgs), 2)
        first = next(m for m in msgs if m["Subject"].startswith("Lunch"))
        second = next(m for m in msgs if m["Subject"].startswith("Re:"))
        self.assertEqual(str(first["To"]), "BOB")
        self.assertEqual(str(first["Cc"]), "CAROL")
        self.assertEqual(str(first["From"]), "ALICE")
        self.assertEqual(str(first["Subject"]), "Lunch über alles")
        self.assertEqual(str(first["PRIORITY"]), "HIGH")
        self.assertEqual(first.get_all("X-Mailbag-Line"), ["FILE/BOD:BODY.TXT", "FILE/BIN:MENU.BIN"])
        self.assertEqual(first["Date"].datetime.isoformat(), "2024-05-01T09:30:00+00:00")
        self.assertTrue(str(first["Message-ID"]).endswith("@bagmail.invalid>"))
        self.assertEqual(first.defects, [])
        body = first.get_body(preferencelist=("plain",))
        # mailbox leaves an mbox's mboxrd quote in place.
        quote = ">" if kind == "mbox" else ""
        self.assertEqual(body.get_content(), "Bob,\nshall we meet at noon? Grüße\n%sFrom the office, ╔═╗\n" % quote)
        attachments = list(first.iter_attachments())
        self.assertEqual([a.get_filename() for a in attachments], ["MENU.BIN"])
        self.assertEqual(attachments[0].get_content(), MENU)

        self.assertEqual(str(second["To"]), "CAROL")
        self.assertEqual(str(second["Bcc"]), "DAVE")
        self.assertEqual(second.get_body(preferencelist=("plain",)).get_content(),
                         first.get_body(preferencelist=("plain",)).get_content())
        notes = list(second.iter_attachments())
        self.assertEqual([a.get_filename() for a in notes], ["NOTES.TXT"])
        self.assertEqual(notes[0].get_content_type(), "text/plain")
        # A text file is carried as opensack writes it: CR LF and a closing Ctrl-Z.
        self.assertEqual(notes[0].get_payload(decode=True), NOTES + b"\x1a")
        self.assertNotEqual(first["Message-ID"], second["Message-ID"])

    def test_every_target_is_read_back_by_pythons_mail_modules(self):
        bag = self.make_bag()
        for kind, target in (("mbox", "mail.mbox"), ("maildir", "Maildir"), ("eml", "eml")):
            with self.subTest(kind=kind):
                self.export(kind, target, bag)
                self.check_messages(self.messages(kind, target), kind)

    def test_exporting_twice_gives_the_same_messages(self):
        bag = self.make_bag()
        self.export("eml", "eml", bag)
        first = {n: self.read(os.path.join("eml", n)) for n in os.listdir(self.path("eml"))}
        self.export("eml", "eml", bag)
        self.export("eml", "again", bag)
        second = {n: self.read(os.path.join("again", n)) for n in os.listdir(self.path("again"))}
        self.assertEqual(sorted(os.listdir(self.path("eml"))), sorted(first))
        self.assertEqual(first, second)
        self.assertTrue(all(n.endswith(".eml") for n in first))

    def test_mbox_appends_and_quotes_from_lines(self):
        bag = self.make_bag()
        self.write("mail.mbox", b"From x Thu Jan  1 00:00:00 1970\nSubject: old\n\nold mail\n")
        self.export("mbox", "mail.mbox", bag)
        raw = self.read("mail.mbox")
        self.assertTrue(raw.startswith(b"From x Thu Jan  1 00:00:00 1970\nSubject: old\n\nold mail\n\nFrom "))
        self.assertIn(b"\n>From the office", raw)
        self.assertEqual(len(self.messages("mbox", "mail.mbox")), 3)

    def test_notmuch_indexes_the_maildir(self):
        if not shutil.which("notmuch"):
            self.skipTest("notmuch is not installed")
        bag = self.make_bag()
        self.export("maildir", "Maildir", bag)
        config = self.path("notmuch-config")
        self.write("notmuch-config", ("[database]\npath=%s\n[new]\ntags=new\n" % self.path("Maildir")).encode())
        env = dict(os.environ, NOTMUCH_CONFIG=config)

        def notmuch(*args):
            r = subprocess.run(["notmuch", *args], capture_output=True, env=env, timeout=60, cwd=self.dir)
            self.assertEqual(r.returncode, 0, r.stderr)
            return r.stdout.decode().strip()

        notmuch("new", "--quiet")
        self.assertEqual(notmuch("count", "*"), "2")
        self.assertEqual(notmuch("count", "subject:über"), "1")
        self.assertEqual(notmuch("count", "tag:attachment"), "2")
        self.assertEqual(notmuch("count", "attachment:MENU.BIN"), "1")
        self.assertEqual(notmuch("count", "Grüße"), "2")
        self.assertEqual(notmuch("count", "to:CAROL"), "2")


class RoundTrips(Scratch):
    def test_a_mailbag_comes_back_with_the_same_lines_and_files(self):
        bag = self.make_bag()
        lines, files = self.opened(bag, "in")
        for kind, target in (("mbox", "mail.mbox"), ("maildir", "Maildir"), ("eml", "eml")):
            with self.subTest(kind=kind):
                self.export(kind, target, bag)
                back = "back-" + kind
                os.makedirs(self.path(back))
                if kind == "mbox":
                    sources = [target]
                else:
                    where = os.path.join(target, "new") if kind == "maildir" else target
                    sources = [os.path.join(where, n) for n in sorted(os.listdir(self.path(where)))]
                    # The messages in the bag's order.
                    sources.sort(key=lambda s: b"Re:" in self.read(s))
                r = self.bagmail("import", "--list", os.path.join(back, "ENV.LST"), *sources)
                self.assertEqual(r.returncode, 0, r.stdout)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(self.read(os.path.join(back, "ENV.LST")), ENVELOPE)
                self.assertEqual(sorted(os.listdir(self.path(back))), ["BODY.TXT", "ENV.LST", "MENU.BIN", "NOTES.TXT"])
                for name, data in files.items():
                    self.assertEqual(self.read(os.path.join(back, name)), data, name)
                # packsack makes the very same bag of them.
                again = "AGAIN-%s.BAG" % kind
                r = run([PACKSACK, "to the office", os.path.join(back, "ENV.LST"), again], self.dir)
                self.assertEqual(r.returncode, 0, r.stdout)
                self.assertEqual(self.read(again), self.read(bag))

    def test_split_entries_and_names_in_any_case_come_back(self):
        # packsack splits an entry line at "*", and takes names as they are.
        envelope = dos([b"TO: bob", b"FILE/BOD:body.txt", b"FILE/TEX:notes.txt*FILE/FIX:fixed.dat",
                        b"FILE/BIN:C:\\MAIL\\Data.Bin", b"<END OF MESSAGE>"])
        self.write("out/ENV.LST", envelope)
        self.write("out/body.txt", BODY)
        self.write("out/notes.txt", NOTES)
        self.write("out/fixed.dat", b"fixed\x00record\x00")
        self.write("out/Data.Bin", MENU)
        self.assertEqual(run([PACKSACK, "x", "out/ENV.LST", "X.BAG"], self.dir).returncode, 0)
        self.export("mbox", "mail.mbox", "X.BAG")
        (m,) = self.messages("mbox", "mail.mbox")
        self.assertEqual([a.get_filename() for a in m.iter_attachments()], ["notes.txt", "fixed.dat", "Data.Bin"])
        os.makedirs(self.path("back"))
        r = self.bagmail("import", "--list", "back/ENV.LST", "mail.mbox")
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(r.stdout, b"")
        self.assertEqual(self.read("back/ENV.LST"), envelope)
        r = run([PACKSACK, "x", "back/ENV.LST", "AGAIN.BAG"], self.dir)
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(self.read("AGAIN.BAG"), self.read("X.BAG"))

    def test_bodies_of_every_shape_come_back_byte_for_byte(self):
        bodies = {
            "plain": b"Hi\r\n",
            "no line end": b"Hi there",
            "empty": b"",
            "a lone CR": b"10%\r20%\r\ndone\r\n",
            "a CR at the end": b"a\r",
            "a CR after the last line": b"a\r\n\r",
            "a long line": b"x" * 3000 + b"\r\n",
            "control bytes": b"bell\x07 tab\t form\x0c esc\x1b\r\n",
            "every high byte": bytes(range(128, 256)) + b"\r\n",
            "From lines": b"From me\r\n>From you\r\n>>From them\r\n",
            "trailing blanks": b"end   \r\n  \r\n",
        }
        # Alone, the body is the message; beside an attachment, one part of
        # a multipart.
        cases = [(kind, what, body, attached) for kind in ("mbox", "eml") for what, body in bodies.items()
                 for attached in (False, True)]
        for n, (kind, what, body, attached) in enumerate(cases):
            with self.subTest(kind=kind, body=what, attached=attached):
                case = "case%d" % n
                at = lambda name: os.path.join(case, name)
                self.write(at("out/ENV.LST"), dos([b"TO: BOB", b"FILE/BOD:BODY.TXT"] +
                                                  [b"FILE/BIN:MENU.BIN"] * attached + [b"<END OF MESSAGE>"]))
                self.write(at("out/BODY.TXT"), body)
                self.write(at("out/MENU.BIN"), MENU)
                self.assertEqual(run([PACKSACK, "x", at("out/ENV.LST"), at("X.BAG")], self.dir).returncode, 0)
                _, files = self.opened(at("X.BAG"), at("in"))
                self.export(kind, at(kind), at("X.BAG"))
                source = at(kind) if kind == "mbox" else at(os.path.join(kind, os.listdir(self.path(at(kind)))[0]))
                os.makedirs(self.path(at("back")))
                r = self.bagmail("import", "--list", at("back/ENV.LST"), source)
                self.assertEqual(r.returncode, 0, r.stdout)
                self.assertEqual(self.read(at("back/BODY.TXT")), files["BODY.TXT"])

    def test_an_eml_keeps_its_headers_body_and_attachments(self):
        pdf = b"%PDF-1.4\n" + bytes(range(256)) * 8
        os.makedirs(self.path("out"))
        self.write("in.eml", b"\r\n".join([
            b"From: =?utf-8?q?J=C3=BCrgen?= <j@example.org>",
            b"To: Bob <bob@example.org>, carol@example.org",
            b"Cc: dave@example.org",
            b"Subject: =?utf-8?q?Caf=C3=A9_menu?= for Friday",
            b"Date: Tue, 30 Apr 2024 18:00:00 +0200",
            b"Message-ID: <abc.123@example.org>",
            b"X-Custom: kept as it is",
            b"MIME-Version: 1.0",
            b'Content-Type: multipart/mixed; boundary="b1"',
            b"",
            b"--b1",
            b"Content-Type: text/plain; charset=utf-8",
            b"Content-Transfer-Encoding: quoted-printable",
            b"",
            b"Hello =E2=80=9Cthere=E2=80=9D, caf=C3=A9 at 12=E2=80=94ok?",
            b"From here on.",
            b"--b1",
            b"Content-Type: application/pdf",
            b'Content-Disposition: attachment; filename="menu.pdf"',
            b"Content-Transfer-Encoding: base64",
            b"",
            email.base64mime.body_encode(pdf).replace("\n", "\r\n").encode().rstrip(),
            b"--b1--",
            b"",
        ]))
        r = self.bagmail("import", "--list", "out/ENV.LST", "in.eml")
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(r.stdout, b"in.eml: 3 characters had no match in code page 437 and were transliterated\n")
        self.assertEqual(self.read("out/BODY.TXT"),
                         b'Hello "there", caf\x82 at 12--ok?\r\nFrom here on.\x1a')
        self.assertEqual(self.read("out/MENU.PDF"), pdf)
        r = run([PACKSACK, "out", "out/ENV.LST", "OUT.BAG"], self.dir)
        self.assertEqual(r.returncode, 0, r.stdout)
        self.export("mbox", "mail.mbox", "OUT.BAG")
        (m,) = self.messages("mbox", "mail.mbox")
        self.assertEqual(m["From"].addresses[0].display_name, "Jürgen")
        self.assertEqual(m["From"].addresses[0].addr_spec, "j@example.org")
        self.assertEqual([a.addr_spec for a in m["To"].addresses], ["bob@example.org", "carol@example.org"])
        self.assertEqual(str(m["Cc"]), "dave@example.org")
        self.assertEqual(str(m["Subject"]), "Café menu for Friday")
        self.assertEqual(str(m["Date"]), "Tue, 30 Apr 2024 18:00:00 +0200")
        self.assertEqual(str(m["Message-ID"]), "<abc.123@example.org>")
        self.assertEqual(str(m["X-Custom"]), "kept as it is")
        self.assertIsNone(m["X-Mailbag-Added"])
        # mailbox does not take away the mboxrd quote; a reader that does
        # gets the line back.
        self.assertEqual(m.get_body(preferencelist=("plain",)).get_content(),
                         'Hello "there", café at 12--ok?\n>From here on.')
        (a,) = m.iter_attachments()
        self.assertEqual(a.get_filename(), "MENU.PDF")
        self.assertEqual(a.get_content_type(), "application/pdf")
        self.assertEqual(a.get_content(), pdf)


class BoundedMemory(Scratch):
    """Inputs of 64 MiB lines: the runs end by themselves in little memory."""

    LIMIT_KIB = 24 * 1024   # libmagic takes about 10 MiB, its database 8 of them
    LONG = 64 << 20

    def bagmail_measured(self, *args):
        if not PEAK_PROBE:
            return self.bagmail(*args).returncode, 0
        report = self.path("peak")
        r = run([PEAK_PROBE, report, BAGMAIL, *args], self.dir)
        with open(report) as f:
            status, peak = (int(v) for v in f.read().split())
        return status, peak

    def test_long_lines_everywhere(self):
        self.write("lines.eml", b"Subject: long lines\nContent-Type: multipart/mixed; boundary=q\n\n--q\n"
                   b"Content-Type: text/plain\n\n" + b"x" * self.LONG + b"\n--q\n"
                   b"Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
                   + b"QUFB" * (self.LONG // 4) + b"\n--q--\n")
        self.write("header.eml", b"X-Long: " + b"h" * self.LONG + b"\n\nbody\n")
        self.write("preamble.eml", b"Content-Type: multipart/mixed; boundary=q\n\n" + b"p" * self.LONG +
                   b"\n--q\n\nbody\n--q--\n")
        self.write("out/ENV.LST", dos([b"TO: BOB", b"SUBJECT: " + b"s" * self.LONG, b"FILE/BIN:DATA.BIN",
                                       b"<END OF MESSAGE>"]))
        self.write("out/DATA.BIN", b"d" * self.LONG)
        self.assertEqual(run([PACKSACK, "x", "out/ENV.LST", "LONG.BAG"], self.dir).returncode, 0)
        cases = [
            (("import", "--list", "a/ENV.LST", "lines.eml"), 0),
            (("import", "--list", "b/ENV.LST", "header.eml"), 1),
            (("import", "--list", "c/ENV.LST", "preamble.eml"), 1),
            (("export", "--mbox", "long.mbox", "LONG.BAG"), 1),   # the subject is cut at the bound
        ]
        for args, status in cases:
            with self.subTest(args=args):
                if args[0] == "import":
                    os.makedirs(self.path(os.path.dirname(args[2])))
                got, peak = self.bagmail_measured(*args)
                self.assertEqual(got, status)
                self.assertLess(peak, self.LIMIT_KIB)
        self.assertEqual(os.path.getsize(self.path("a/BODY.TXT")), self.LONG + 1)
        self.assertEqual(os.path.getsize(self.path("a/FILE.BIN")), self.LONG // 4 * 3)
        (m,) = self.messages("mbox", "long.mbox")
        self.assertEqual(list(m.iter_attachments())[0].get_payload(decode=True), b"d" * self.LONG)


class BadInput(Scratch):
    def assert_nothing_written(self, folder="out"):
        self.assertEqual([n for n in os.listdir(self.path(folder)) if n != "keep"], [])

    def test_a_mailbag_with_cut_sections_exports_the_rest_and_says_so(self):
        bag = self.read(self.make_bag())
        # Bag 1 is cut inside the menu's data by the start of bag 2, which
        # in turn ends, without <END OF BAG>, before its second body.
        menu = bag.index(b"<FILE/BIN:MENU.BIN>")
        second_body = bag.index(b"<FILE/BOD:BODY.TXT>", menu)
        self.write("CUT.BAG", bag[:menu + 300] + b"\r\n" + bag[:second_body])
        r = self.bagmail("export", "--mbox", "mail.mbox", "CUT.BAG")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout.decode().splitlines(), [
            "File cut short, not exported: MENU.BIN (bag 1)",
            "Didn't find <END OF BAG>",
            "No file in the bag for FILE/BIN:MENU.BIN (message 1 of bag 1)",
            "No file in the bag for FILE/TEX:NOTES.TXT (message 2 of bag 1)",
            "Didn't find <END OF BAG>",
            "No file in the bag for FILE/TEX:NOTES.TXT (message 2 of bag 2)",
        ])
        msgs = self.messages("mbox", "mail.mbox")
        self.assertEqual([str(m["Subject"]) for m in msgs], ["Lunch über alles", "Re: Lunch"] * 2)
        self.assertEqual([[a.get_filename() for a in m.iter_attachments()] for m in msgs],
                         [[], [], ["MENU.BIN"], []])
        self.assertEqual(list(msgs[2].iter_attachments())[0].get_content(), MENU)
        for m in msgs:
            self.assertEqual(m.defects, [])
            self.assertTrue(m.get_body(preferencelist=("plain",)).get_content().startswith("Bob,"))

    def test_a_message_without_a_body(self):
        self.write("out/ENV.LST", dos([b"TO: BOB", b"SUBJECT: just a file", b"FILE/BIN:DATA.BIN", b"<END OF MESSAGE>"]))
        self.write("out/DATA.BIN", b"\x01\x02\x03")
        self.assertEqual(run([PACKSACK, "x", "out/ENV.LST", "X.BAG"], self.dir).returncode, 0)
        self.export("mbox", "mail.mbox", "X.BAG")
        (m,) = self.messages("mbox", "mail.mbox")
        self.assertEqual([a.get_filename() for a in m.iter_attachments()], ["DATA.BIN"])
        self.assertIsNone(m.get_body(preferencelist=("plain",)))
        # Imported again: no body entry, and the rest as it was.
        os.makedirs(self.path("back"))
        r = self.bagmail("import", "--list", "back/ENV.LST", "mail.mbox")
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(r.stdout, b"mail.mbox (message 1): has no text body; its envelope names no body file\n")
        self.assertEqual(self.read("back/ENV.LST"), self.read("out/ENV.LST"))

    def test_limits_and_names_are_checked_before_anything_is_written(self):
        long_subject = b"Subject: " + b"x" * 300
        cases = [
            ("a 300-character subject", long_subject + b"\n\nbody\n",
             b"the Subject header makes an envelope line of 309 characters, more than the 199 a bag takes"),
            ("a file that is no message", b"just some words\nand more\n",
             b"not a mail message (no header lines where it begins)"),
            ("a header line past the bounds", b"X-Big: " + b"y" * 70000 + b"\n\nbody\n",
             b"not imported: a header line of more than 64 KiB"),
            ("a multipart cut short", b'Content-Type: multipart/mixed; boundary="q"\n\n--q\n'
                                      b"Content-Type: text/plain\n\nhello\n--q\nContent-Type: application/"
                                      b"octet-stream\n\nAAAA",
             b"cut short (a multipart ends before its closing boundary)"),
            ("a file that ends in its headers", b"Subject: only\r\n",
             b"cut short (the file ends inside the message's headers)"),
        ]
        for what, data, said in cases:
            with self.subTest(what):
                os.makedirs(self.path("out"), exist_ok=True)
                self.write("in.eml", data)
                r = self.bagmail("import", "--list", "out/ENV.LST", "in.eml")
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(said, r.stdout)
                self.assertIn(b"Nothing was written.", r.stdout)
                self.assert_nothing_written()

    def test_a_message_without_mime_and_a_long_header_of_no_use_to_the_office(self):
        # A plain RFC 822 message is text; a header too long for an
        # envelope line that the office does not read is left out, and said.
        self.write("in.eml", b"From: ann@example.org\nSubject: plain\nReferences: " + b"<a@b> " * 60 +
                   b"\n\nJust text,\nno MIME.\n")
        os.makedirs(self.path("out"))
        r = self.bagmail("import", "--list", "out/ENV.LST", "in.eml")
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(r.stdout, b"in.eml: the header References: <a@b> <a@b> <a@b> <a@b> <a@b... is longer "
                                   b"than an envelope line (372 characters); left out\n")
        self.assertEqual(self.read("out/ENV.LST"),
                         dos([b"FROM: ann@example.org", b"SUBJECT: plain", b"FILE/BOD:BODY.TXT", b"<END OF MESSAGE>"]))
        self.assertEqual(self.read("out/BODY.TXT"), b"Just text,\r\nno MIME.\r\n\x1a")

    def test_a_link_at_the_mbox_is_refused_and_a_signal_takes_back_the_appended_mail(self):
        bag = self.make_bag()
        self.write("elsewhere", b"")
        os.symlink("elsewhere", self.path("link.mbox"))
        r = self.bagmail("export", "--mbox", "link.mbox", bag)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, b"Failed to open mbox: link.mbox (a symbolic link, which is not followed)\n")
        self.assertEqual(self.read("elsewhere"), b"")
        # A mailbag that stops coming: the first bag whole, then silence.
        old = b"From x Thu Jan  1 00:00:00 1970\n\nold\n\n"
        self.write("mail.mbox", old)
        os.mkfifo(self.path("slow.bag"))
        proc = subprocess.Popen([BAGMAIL, "export", "--mbox", "mail.mbox", "slow.bag"], cwd=self.dir,
                                stdout=subprocess.PIPE, env=dict(os.environ, TMPDIR=self.dir))
        with open(self.path("slow.bag"), "wb") as fifo:
            fifo.write(self.read(bag) + b"<START OF BAG>\r\nINFO\r\n")
            fifo.flush()
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not [n for n in os.listdir(self.dir) if n.startswith("bagmail-work")]:
                time.sleep(0.05)
            time.sleep(0.5)
            proc.terminate()
            out, _ = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(out, b"\nSTOPPED BY A SIGNAL\n")
        self.assertEqual(self.read("mail.mbox"), old)
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith("bagmail-work")], [])

    def test_inputs_that_cannot_be_read_as_asked(self):
        bag = self.make_bag()
        before = self.read(bag)
        r = self.bagmail("export", "--mbox", bag, bag)
        self.assertEqual((r.returncode, r.stdout), (1, b"The mbox OUT.BAG is the mailbag itself\n"))
        self.assertEqual(self.read(bag), before)
        os.mkfifo(self.path("pipe.eml"))
        os.makedirs(self.path("imp"))
        r = self.bagmail("import", "--list", "imp/ENV.LST", "pipe.eml")
        self.assertEqual((r.returncode, r.stdout), (1, b"pipe.eml: not imported: not a regular file\nNothing was written.\n"))
        r = self.bagmail("import", "--list", "imp/ENV.LST", "missing.eml")
        self.assertEqual((r.returncode, r.stdout), (1, b"\n missing.eml IS NOT A VALID INPUT FILE \nNothing was written.\n"))
        self.assert_nothing_written("imp")

    def test_an_existing_list_or_file_is_never_written_over(self):
        self.write("out/ENV.LST", b"TO: SOMEONE\r\n")
        self.write("in.eml", b"Subject: hi\n\nbody\n")
        r = self.bagmail("import", "--list", "out/ENV.LST", "in.eml")
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"exists already", r.stdout)
        self.assertEqual(self.read("out/ENV.LST"), b"TO: SOMEONE\r\n")
        self.write("out/BODY.TXT", b"older")
        r = self.bagmail("import", "--list", "out/NEW.LST", "in.eml")
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(r.stdout, b"in.eml: the body is carried as BODY~1.TXT (BODY.TXT is taken)\n")
        self.assertEqual(self.read("out/BODY.TXT"), b"older")
        self.assertEqual(self.read("out/NEW.LST"), b"SUBJECT: hi\r\nFILE/BOD:BODY~1.TXT\r\n<END OF MESSAGE>\r\n")

    def test_hostile_attachment_names_stay_in_the_folder_as_8_3_names(self):
        names = [
            ("Quarterly report 2024.pdf", "QUARTERL.PDF"),
            ("../../etc/passwd", "PASSWD"),
            ("/tmp/evil.sh", "EVIL.SH"),
            ("..\\..\\boot.ini", "BOOT.INI"),
            ("a\x01b\x7fc.txt", "A_B_C.TXT"),
            ("x" * 300 + ".datafile", "XXXXXXXX.DAT"),
            ("CON.txt", "CON_.TXT"),
            ("..", "FILE.BIN"),
            ("résumé.doc", "RESUME.DOC"),
            ("Überweisung.pdf", "UBERWEIS.PDF"),
            ("short.txt", "SHORT.TXT"),
        ]
        parts = []
        for i, (name, _) in enumerate(names):
            parts.append("--b\nContent-Type: application/octet-stream\n"
                         "Content-Disposition: attachment; filename*=utf-8''%s\n\npart %d\n"
                         % (urllib.parse.quote(name, safe=""), i))
        self.write("in.eml", ('Subject: names\nContent-Type: multipart/mixed; boundary="b"\n\n' + "".join(parts)
                              + "--b--\n").encode())
        os.makedirs(self.path("out"))
        r = self.bagmail("import", "--list", "out/ENV.LST", "in.eml")
        self.assertEqual(r.returncode, 0, r.stdout)
        want = sorted(["ENV.LST"] + [n for _, n in names])
        self.assertEqual(sorted(os.listdir(self.path("out"))), want)
        for i, (name, dos_name) in enumerate(names):
            self.assertEqual(self.read(os.path.join("out", dos_name)), b"part %d" % i, name)
        said = r.stdout.decode("utf-8", "replace")
        self.assertIn('the attachment name "Quarterly report 2024.pdf" has no 8.3 form; it is carried as QUARTERL.PDF',
                      said)
        self.assertNotIn("SHORT.TXT", said)
        self.assertEqual(os.listdir(self.dir).count("etc"), 0)


def configure():
    """Takes the programs from the command line (the other end-to-end tests
    of bagmail import this module and its Scratch)."""
    global BAGMAIL, PACKSACK, OPENSACK, PEAK_PROBE
    BAGMAIL, PACKSACK, OPENSACK = sys.argv[1:4]
    if len(sys.argv) > 4 and not sys.argv[4].startswith("-"):
        PEAK_PROBE = sys.argv[4]
        del sys.argv[4]
    del sys.argv[1:4]


def main():
    configure()
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
