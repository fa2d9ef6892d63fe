#!/usr/bin/env python3
"""What bagmail says, and when it says nothing more: dates a Date header
cannot carry, control characters from hostile names kept off the
terminal, and a termination signal that ends an export with its own
message only.

    run_messages_test.py BAGMAIL PACKSACK OPENSACK
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.parse

import mail_round_trip_test as base

dos = base.dos


class RunMessages(base.Scratch):
    def test_dates_outside_what_a_date_header_carries_are_refused(self):
        bag = self.make_bag()
        for date in ("@-99999999999", "@99999999999999", "1899-12-31", "10000-01-01T00:00:00Z"):
            with self.subTest(date=date):
                r = self.bagmail("export", "--mbox", "mail.mbox", "--date", date, bag)
                self.assertEqual(r.returncode, 1)
                self.assertTrue(r.stdout.startswith(b"bagmail: "), r.stdout)
                self.assertIn(b"Usage: bagmail export", r.stdout)
                self.assertFalse(os.path.exists(self.path("mail.mbox")))
        # The first and the last second that it can carry.
        for date, header in (("@-2208988800", "Mon, 01 Jan 1900 00:00:00 +0000"),
                             ("@253402300799", "Fri, 31 Dec 9999 23:59:59 +0000")):
            with self.subTest(date=date):
                r = self.bagmail("export", "--eml", date, "--date", date, bag)
                self.assertEqual((r.returncode, r.stdout), (0, b""))
                self.assertEqual(str(self.messages("eml", date)[0]["Date"]), header)
        # A mailbag's time out of that range, where a file system keeps one
        # (ext4 keeps none before 1901, tmpfs does).
        for where in (self.dir, "/dev/shm"):
            if not os.access(where, os.W_OK):
                continue
            folder = tempfile.mkdtemp(dir=where)
            self.addCleanup(shutil.rmtree, folder)
            old = os.path.join(folder, "OLD.BAG")
            shutil.copy(self.path(bag), old)
            os.utime(old, (0, -99999999999))
            if os.stat(old).st_mtime == -99999999999:
                break
        else:
            self.skipTest("no file system here keeps a time before 1900")
        r = self.bagmail("export", "--mbox", "mail.mbox", old)
        self.assertEqual((r.returncode, r.stdout.decode()), (1, "The modification time of %s lies outside the "
                         "years 1900 to 9999 that a Date header can carry; give a date with --date\n" % old))
        self.assertFalse(os.path.exists(self.path("mail.mbox")))

    def test_control_characters_of_names_do_not_reach_the_terminal(self):
        hostile = "\x1b]0;owned\x07\x1b[2J\x9b1m.txt"
        self.write("in.eml", ('Subject: x\nContent-Type: multipart/mixed; boundary="b"\n\n--b\n'
                              "Content-Type: application/octet-stream\n"
                              "Content-Disposition: attachment; filename*=utf-8''%s\n\ndata\n--b--\n"
                              % urllib.parse.quote(hostile, safe="")).encode())
        os.makedirs(self.path("out"))
        r = self.bagmail("import", "--list", "out/ENV.LST", "in.eml")
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertIn('the attachment name "?]0;owned??[2J?1m.txt" has no 8.3 form', r.stdout.decode())
        # A mailbag names a file it does not carry.
        self.write("bag/ENV.LST", dos([b"TO: BOB", b"FILE/BIN:\x1b[2J\x07.BIN", b"<END OF MESSAGE>"]))
        base.run([base.PACKSACK, "x", "bag/ENV.LST", "X.BAG"], self.dir)
        r = self.bagmail("export", "--mbox", "mail.mbox", "X.BAG")
        self.assertEqual(r.stdout, b"No file in the bag for FILE/BIN:?[2J?.BIN (message 1 of bag 1)\n")

    def test_a_signal_during_an_export_ends_it_with_its_own_message(self):
        # A large attachment keeps the run writing its message for a while.
        self.write("out/ENV.LST", dos([b"TO: BOB", b"FILE/BIN:BIG.BIN", b"<END OF MESSAGE>"]))
        self.write("out/BIG.BIN", os.urandom(1 << 20) * 64)
        r = base.run([base.PACKSACK, "x", "out/ENV.LST", "BIG.BAG"], self.dir)
        self.assertEqual(r.returncode, 0, r.stdout)
        old = b"From x Thu Jan  1 00:00:00 1970\n\nold\n\n"
        self.write("mail.mbox", old)
        proc = subprocess.Popen([base.BAGMAIL, "export", "--mbox", "mail.mbox", "--date", "@0", "BIG.BAG"],
                                cwd=self.dir, stdout=subprocess.PIPE, env=dict(os.environ, TMPDIR=self.dir))
        deadline = time.monotonic() + 60
        staged = None
        while time.monotonic() < deadline and proc.poll() is None and not staged:
            staged = [n for n in os.listdir(self.dir) if n.startswith("bagmail-work") and
                      os.path.exists(self.path(n, "message"))]
            time.sleep(0.01)
        proc.send_signal(signal.SIGTERM)
        out, _ = proc.communicate(timeout=60)
        self.assertTrue(staged, "the export never began writing its message")
        self.assertEqual((proc.returncode, out), (1, b"\nSTOPPED BY A SIGNAL\n"))
        self.assertEqual(self.read("mail.mbox"), old)


if __name__ == "__main__":
    base.configure()
    unittest.main(verbosity=2)
