#!/usr/bin/env python3
"""Peak memory of bagmail for one attachment of 8 MiB and of 1 GiB, export
and import side by side.

For each size it makes a bag with packsack (a body and the attachment),
exports it into an mbox, imports the mbox again, checks that the attachment
came back byte for byte, and takes the peak resident memory of each bagmail
run from the system (wait4). Memory counts as the same when the 1 GiB run
stays within 512 KiB of the 8 MiB run: from 8 MiB on, every buffer of a run
is in use, so whatever grows beyond that grows with the file. The exit
status is 0 when both directions pass. It needs GNU time (/usr/bin/time).

    bench/bagmail_memory.py [--tools DIR] [--dir TMP] [--keep]

DIR holds the built tools (default: build/release/tools of this tree); the
work goes into a temporary directory in TMP (default: the system's), which
needs about 6 GiB.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

MIB = 1 << 20
SIZES = [("8 MiB", 8 * MIB), ("1 GiB", 1024 * MIB)]
SAME_WITHIN_KIB = 512
TIME = "/usr/bin/time"


def write_attachment(path, size):
    # A mebibyte of random bytes over and over: no runs for the codec to
    # shorten, and quick to make.
    block = os.urandom(MIB)
    with open(path, "wb") as f:
        for _ in range(size // MIB):
            f.write(block)


def peak_run(args, cwd):
    """Runs a program and gives its exit status and peak memory in KiB.

    GNU time starts it: a child of this script would count the script's
    own memory, which it starts out with, as its peak."""
    env = dict(os.environ, TMPDIR=cwd, MAILBAG_LOCK_WAIT="0")
    report = os.path.join(cwd, "peak")
    proc = subprocess.run([TIME, "-q", "-f", "%M", "-o", report, *args], cwd=cwd, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    with open(report) as f:
        peak = int(f.read().split()[-1])
    return proc.returncode, peak, proc.stdout.decode(errors="replace")


def same_file(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        while True:
            p, q = x.read(MIB), y.read(MIB)
            if p != q:
                return False
            if not p:
                return True


def measure(tools, work, label, size):
    case = os.path.join(work, label.replace(" ", ""))
    os.makedirs(os.path.join(case, "out"))
    os.makedirs(os.path.join(case, "back"))
    with open(os.path.join(case, "out", "ENV.LST"), "wb") as f:
        f.write(b"TO: BOB\r\nFROM: ALICE\r\nSUBJECT: A large file\r\n"
                b"FILE/BOD:BODY.TXT\r\nFILE/BIN:LARGE.BIN\r\n<END OF MESSAGE>\r\n")
    with open(os.path.join(case, "out", "BODY.TXT"), "wb") as f:
        f.write(b"The file is attached.\r\n")
    write_attachment(os.path.join(case, "out", "LARGE.BIN"), size)
    packsack = os.path.join(tools, "packsack", "packsack")
    bagmail = os.path.join(tools, "bagmail", "bagmail")
    subprocess.run([packsack, "large", "out/ENV.LST", "LARGE.BAG"], cwd=case, check=True)
    status, export_kib, said = peak_run([bagmail, "export", "--mbox", "mail.mbox", "LARGE.BAG"], case)
    if status != 0:
        sys.exit("bagmail export failed: " + said)
    os.remove(os.path.join(case, "LARGE.BAG"))
    status, import_kib, said = peak_run([bagmail, "import", "--list", "back/ENV.LST", "mail.mbox"], case)
    if status != 0:
        sys.exit("bagmail import failed: " + said)
    if not same_file(os.path.join(case, "out", "LARGE.BIN"), os.path.join(case, "back", "LARGE.BIN")):
        sys.exit("the %s attachment did not come back unchanged" % label)
    shutil.rmtree(case)
    return export_kib, import_kib


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tools", default=os.path.join(here, "..", "build", "release", "tools"))
    parser.add_argument("--dir", default=None)
    parser.add_argument("--keep", action="store_true")
    options = parser.parse_args()
    options.tools = os.path.abspath(options.tools)
    work = tempfile.mkdtemp(prefix="bagmail-bench-", dir=options.dir)
    try:
        results = [(label,) + measure(options.tools, work, label, size) for label, size in SIZES]
    finally:
        if not options.keep:
            shutil.rmtree(work, ignore_errors=True)
    print("%-12s %18s %18s" % ("attachment", "export peak KiB", "import peak KiB"))
    for label, export_kib, import_kib in results:
        print("%-12s %18d %18d" % (label, export_kib, import_kib))
    ok = True
    for column, name in ((1, "export"), (2, "import")):
        small, large = results[0][column], results[1][column]
        passed = large - small <= SAME_WITHIN_KIB
        ok = ok and passed
        print("%s: 1 GiB within %d KiB of 8 MiB (%+d KiB): %s"
              % (name, SAME_WITHIN_KIB, large - small, "PASS" if passed else "FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
