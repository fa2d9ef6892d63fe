#!/usr/bin/env python3
"""How K7CONV's time grows with the number of settings lines.

Writes old settings files of 100,000 and 200,000 distinct NAME=VALUE lines
(with the five known names among them) into a temporary directory, runs
K7CONV on each a few times and prints the median wall time; with valgrind
on PATH it also counts the instructions (callgrind, user space) for 50,000
and 100,000 lines, which stay the same whatever the machine's load, and
prints their ratio: about 2 for a conversion whose cost grows linearly.

    bench/k7conv_lines.py [--k7conv PATH] [--rounds N]

PATH is the built program (default: build/release/disks/k7conv of this
tree). It prints figures and exits 0; it asserts nothing.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def settings(lines):
    known = ["USER=Alice", "PORT=COM2", "SPEED=9600", "MAILDIR=C:\\MAIL", "EDITOR=EDIT"]
    body = known + ["NAME%d = value %d" % (i, i) for i in range(lines - len(known))]
    return ("\r\n".join(body) + "\r\n").encode("ascii")


def convert(k7conv, old, new):
    subprocess.run([k7conv, old, new], check=True)


def median_time(k7conv, old, new, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        convert(k7conv, old, new)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def instructions(k7conv, old, new, work):
    out = os.path.join(work, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, k7conv, old, new],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    raise RuntimeError("no instruction count in " + out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--k7conv", default=os.path.join(HERE, "..", "build", "release", "disks", "k7conv"))
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    if not os.access(args.k7conv, os.X_OK):
        sys.exit("no K7CONV at %s (build it, or name it with --k7conv)" % args.k7conv)

    work = tempfile.mkdtemp(prefix="k7conv-bench-")
    try:
        files = {}
        for lines in (50000, 100000, 200000):
            files[lines] = os.path.join(work, "OLD%d.CFG" % lines)
            with open(files[lines], "wb") as f:
                f.write(settings(lines))
        new = os.path.join(work, "NEW.CFG")

        print("median wall time in seconds (%d rounds)" % args.rounds)
        for lines in (100000, 200000):
            print("  %7d lines  %.3f" % (lines, median_time(args.k7conv, files[lines], new, args.rounds)))

        if shutil.which("valgrind"):
            counts = {lines: instructions(args.k7conv, files[lines], new, work) for lines in (50000, 100000)}
            print("instructions in user space, in millions")
            for lines, count in counts.items():
                print("  %7d lines  %.1f" % (lines, count / 1e6))
            print("  100,000 / 50,000 lines: %.2fx (2x for a linear cost)" % (counts[100000] / counts[50000]))
        else:
            print("valgrind is not on PATH: no instruction counts")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
