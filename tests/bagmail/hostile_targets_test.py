#!/usr/bin/env python3
"""bagmail's targets where another user can write: a sticky folder that
everyone may write (as /tmp is), where a hostile user plants links,
folders of their own, files that look like the export's and pipes. The
hostile user is "nobody"; the cases that need one run only as root.

    hostile_targets_test.py BAGMAIL PACKSACK OPENSACK
"""
import os
import stat
import subprocess
import unittest

import mail_round_trip_test as base

NOBODY = 65534


class HostileTargets(base.Scratch):
    def setUp(self):
        super().setUp()
        self.bag = self.make_bag()
        self.sticky = self.path("S")
        os.mkdir(self.sticky)
        os.chmod(self.sticky, 0o1777)
        # What a link planted in S may point at: a folder of root's own.
        self.secret = self.path("secret")
        os.mkdir(self.secret, 0o700)

    def need_nobody(self):
        if os.geteuid() != 0:
            self.skipTest("needs root, to act as another user")
        os.chmod(self.dir, 0o755)
        if self.as_nobody("true").returncode != 0:
            self.skipTest("nobody cannot reach the scratch folder")

    def as_nobody(self, script):
        return subprocess.run(["/bin/sh", "-c", script], cwd=self.sticky, capture_output=True, timeout=30,
                              user=NOBODY, group=NOBODY, extra_groups=[])

    def export(self, kind, target):
        return self.bagmail("export", "--" + kind, target, "--date", "2024-05-01T09:30:00Z", self.bag)

    def test_links_and_folders_of_another_user_are_refused(self):
        self.need_nobody()
        # A folder of root's that everyone may write: nobody swaps its tmp/
        # for a link.
        os.mkdir(self.path("S", "Open"))
        os.chmod(self.path("S", "Open"), 0o777)
        cases = [
            ("mkdir -m 777 Mail && ln -s %s Mail/new", "maildir", "S/Mail", "S/Mail (a folder of another user)"),
            ("mkdir -p Open && ln -s %s Open/tmp", "maildir", "S/Open",
             "S/Open/tmp (a symbolic link, which is not followed)"),
            ("ln -s %s Mail2", "maildir", "S/Mail2", "S/Mail2 (a symbolic link, which is not followed)"),
            ("ln -s %s eml", "eml", "S/eml", "S/eml (a symbolic link, which is not followed)"),
            ("mkdir -m 777 eml2", "eml", "S/eml2", "S/eml2 (a folder of another user)"),
        ]
        for script, kind, target, why in cases:
            with self.subTest(target=target):
                r = self.as_nobody(script.replace("%s", self.secret))
                self.assertEqual(r.returncode, 0, r.stderr)
                r = self.export(kind, target)
                self.assertEqual((r.returncode, r.stdout.decode()), (1, "Failed to open folder: %s\n" % why))
                self.assertEqual(os.listdir(self.secret), [])

    def test_an_eml_file_is_left_alone_only_when_it_is_the_runs_own(self):
        self.need_nobody()
        self.assertEqual(self.export("eml", "mine").returncode, 0)
        name = sorted(os.listdir(self.path("mine")))[0]
        mask = os.umask(0)
        os.umask(mask)
        mode = 0o666 & ~mask
        # nobody plants the very message the export will write, writable
        # by everyone, to append to it later.
        r = self.as_nobody("cp %s %s && chmod 666 %s" % (self.path("mine", name), name, name))
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.export("eml", "S")
        self.assertEqual((r.returncode, r.stdout), (0, b""))
        st = os.lstat(self.path("S", name))
        self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (0, mode))
        self.assertEqual(self.read(os.path.join("S", name)), self.read(os.path.join("mine", name)))
        self.assertNotEqual(self.as_nobody("echo more >> %s" % name).returncode, 0)

        # The run's own file: left alone when it is as a new one would be,
        # replaced when its mode was changed.
        again = os.lstat(self.path("S", name)).st_ino
        self.assertEqual(self.export("eml", "S").returncode, 0)
        self.assertEqual(os.lstat(self.path("S", name)).st_ino, again)
        os.chmod(self.path("S", name), 0o666)
        self.assertEqual(self.export("eml", "S").returncode, 0)
        self.assertEqual(stat.S_IMODE(os.lstat(self.path("S", name)).st_mode), mode)

    def test_a_pipe_at_the_mbox_name_is_refused_without_waiting(self):
        os.mkfifo(self.path("S", "mail.mbox"))
        try:
            r = base.run([base.BAGMAIL, "export", "--mbox", "S/mail.mbox", self.bag], self.dir, timeout=20)
        except subprocess.TimeoutExpired:
            self.fail("the export waits on the pipe")
        self.assertEqual((r.returncode, r.stdout), (1, b"Failed to open mbox: S/mail.mbox (not a regular file)\n"))


if __name__ == "__main__":
    base.configure()
    unittest.main(verbosity=2)
