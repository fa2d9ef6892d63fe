#!/usr/bin/env python3
"""Envelope lines through bagmail: every mailbag that opensack reads comes
back from an export and an import as the same lines and files; long lines
stay whole; and an imported list holds nothing that packsack refuses.

    envelope_lines_test.py BAGMAIL PACKSACK OPENSACK
"""
import os
import unittest

import mail_round_trip_test as base

dos = base.dos


def messages_of(envelope):
    """The envelope lines of each message, up to its end line."""
    messages, current = [], b""
    for line in envelope.split(b"\r\n")[:-1]:
        current += line + b"\r\n"
        if line.startswith(b"<END OF MESSAGE>"):
            messages.append(current)
            current = b""
    return messages + [current] * bool(current)


class EnvelopeLines(base.Scratch):
    def packsack(self, folder, bag):
        r = base.run([base.PACKSACK, "x", os.path.join(folder, "ENV.LST"), bag], self.dir)
        self.assertEqual(r.returncode, 0, r.stdout)
        return r

    def test_round_trips_give_back_the_lines_and_files(self):
        body = b"Hi\r\n"
        cases = {
            # Messages without a file between others, first and last.
            "no files": [b"TO: BOB", b"SUBJECT: hi", b"<END OF MESSAGE>",
                         b"TO: ANN", b"FILE/BOD:BODY.TXT", b"<END OF MESSAGE>",
                         b"TO: CAROL", b"<END OF MESSAGE>"],
            "control characters": [b"TO: BOB\x01", b"SUBJECT: a\x00b", b"X: c\x1bd\re\x7ff\x01g",
                                   b"free \x07text\x00", b"CC: carol\r", b"FILE/BOD:BODY.TXT", b"<END OF MESSAGE>"],
            "an end line with more on it": [b"TO: BOB", b"FILE/BOD:BODY.TXT", b"<END OF MESSAGE> and more",
                                            b"TO: ANN", b"<END OF MESSAGE>"],
        }
        for what, lines in cases.items():
            for kind in ("mbox", "eml"):
                with self.subTest(what, kind=kind):
                    case = "%s-%s" % (what.replace(" ", "-"), kind)
                    at = lambda *names: os.path.join(case, *names)
                    self.write(at("out", "ENV.LST"), dos(lines))
                    self.write(at("out", "BODY.TXT"), body)
                    self.packsack(at("out"), at("X.BAG"))
                    envelope, files = self.opened(at("X.BAG"), at("in"))
                    r = self.bagmail("export", "--" + kind, at(kind), "--date", "2024-05-01", at("X.BAG"))
                    self.assertEqual((r.returncode, r.stdout), (0, b""))
                    if kind == "mbox":
                        sources = [at(kind)]
                    else:
                        sources = [at(kind, n) for n in os.listdir(self.path(at(kind)))]
                    os.makedirs(self.path(at("back")))
                    r = self.bagmail("import", "--list", at("back", "ENV.LST"), *sources)
                    self.assertEqual(r.returncode, 0, r.stdout)
                    self.assertNotIn(b"blank", r.stdout)
                    got = self.read(at("back", "ENV.LST"))
                    if kind == "mbox":
                        self.assertEqual(got, envelope)
                    else:
                        # .eml files come in no order of the bag's.
                        self.assertEqual(sorted(messages_of(got)), sorted(messages_of(envelope)))
                    back = {n: self.read(at("back", n)) for n in os.listdir(self.path(at("back"))) if n != "ENV.LST"}
                    self.assertEqual(back, files)

    def test_long_lines_stay_whole(self):
        # packsack writes long lines whole, opensack reads them whole: text
        # inside one can neither forge a header nor end the message.
        subject = b"SUBJECT: " + b"x" * 190 + b"BCC: boss@corp.example"
        end = b"X" * 199 + b"<END OF MESSAGE>"
        self.write("out/ENV.LST", dos([b"TO: BOB", subject, end, b"FILE/BIN:A.BIN", b"<END OF MESSAGE>"]))
        self.write("out/A.BIN", b"data")
        self.packsack("out", "X.BAG")
        r = self.bagmail("export", "--mbox", "mail.mbox", "--date", "2024-05-01", "X.BAG")
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        (m,) = self.messages("mbox", "mail.mbox")
        self.assertIsNone(m["Bcc"])
        self.assertEqual(str(m["Subject"]), subject[len(b"SUBJECT: "):].decode())
        self.assertEqual(m.get_all("X-Mailbag-Line"), [end.decode(), "FILE/BIN:A.BIN"])
        self.assertEqual([a.get_filename() for a in m.iter_attachments()], ["A.BIN"])

        # A line past what an export keeps is cut there, and said.
        self.write("out/ENV.LST", dos([b"TO: BOB", b"X-Long: " + b"y" * 5000, b"<END OF MESSAGE>"]))
        self.packsack("out", "LONG.BAG")
        r = self.bagmail("export", "--mbox", "long.mbox", "--date", "2024-05-01", "LONG.BAG")
        self.assertEqual((r.returncode, r.stdout),
                         (1, b"Envelope line 2 of bag 1 is longer than 4096 characters; the rest of it is left out\n"))
        (m,) = self.messages("mbox", "long.mbox")
        self.assertEqual(str(m["X-Long"]), "y" * (4096 - len("X-Long: ")))
        # No header line of the message is longer than a mail line may be.
        self.assertLessEqual(max(len(line) for line in self.read("long.mbox").split(b"\n")), 998)

        # Lines past 256 KiB of a message are left out, and said.
        self.write("out/ENV.LST", dos([b"TO: BOB"] + [b"X-N: " + b"\xc9" * 4000] * 70 + [b"<END OF MESSAGE>"]))
        self.packsack("out", "MANY.BAG")
        r = self.bagmail("export", "--mbox", "many.mbox", "--date", "2024-05-01", "MANY.BAG")
        self.assertEqual((r.returncode, r.stdout), (1, b"Too many envelope lines in message 1 of bag 1; those past "
                                                       b"the 1000th line or 256 KiB are left out\n"))
        (m,) = self.messages("mbox", "many.mbox")
        self.assertEqual(len(m.get_all("X-N")), 256 * 1024 // 4005)

    def test_an_imported_list_holds_nothing_that_packsack_refuses(self):
        markers = [b"<START OF BAG>", b"<START OF ENVELOPES>", b"<START OF FILES>", b"<END OF BAG>"]
        self.write("in.eml", b"\n".join(
            [b"To: bob", b"Subject: =?utf-8?q?one=0Atwo=1Athree?="] +
            [b"X-Mailbag-Line: " + m for m in markers] +
            [b"X-Mailbag-Line: FILE/BIN:A.BIN**B.BIN*", b'Content-Type: multipart/mixed; boundary="b"', b"",
             b"--b", b"Content-Type: text/plain", b"", b"hi"] +
            [b"--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=%s\n\ndata"
             % name for name in (b"A.BIN", b"B.BIN")] + [b"--b--", b""]))
        os.makedirs(self.path("out"))
        r = self.bagmail("import", "--list", "out/ENV.LST", "in.eml")
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(r.stdout.decode().splitlines(), [
            "in.eml: 2 characters in its headers that would end a line or the list (line ends, Ctrl-Z) "
            "were made blanks",
            "in.eml: 4 lines that are bag markers (such as <END OF BAG>) were left out",
            "in.eml: the part B.BIN of an entry line is no entry; left out",
            'in.eml: 2 empty parts of entry lines (between or after "*") were left out',
        ])
        self.assertEqual(self.read("out/ENV.LST"), dos([b"TO: bob", b"SUBJECT: one two three", b"FILE/BIN:A.BIN",
                                                        b"FILE/BOD:BODY.TXT", b"FILE/BIN:B.BIN", b"<END OF MESSAGE>"]))
        r = self.packsack("out", "X.BAG")
        self.assertEqual(r.stdout, b"")


if __name__ == "__main__":
    base.configure()
    unittest.main(verbosity=2)
