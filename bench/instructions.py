#!/usr/bin/env python3
"""Instructions per input byte of packsack and opensack, counted by
callgrind in user space, for random bytes, text and runs of equal bytes.

Each tool runs on a bag carrying one file of SMALL and one of LARGE MiB
(default 16 and 32); the difference of the two counts over the difference
of the sizes is the cost of a byte, without what a run costs whatever its
input (loading the program, building the tables). It is given per byte of
the carried file for both tools, and for opensack also per byte of the bag
it reads. The counts do not depend on the machine's load; they take about
a minute. Only figures are printed.

    bench/instructions.py [--tools DIR] [--sizes SMALL LARGE] [--dir TMP]
"""

import argparse
import os
import random
import shutil
import sys
import tempfile

from measure import (MIB, default_work_parent, digest, fail, instructions, tools_dir, write_list, write_random,
                     write_runs, write_text)

KINDS = (("random", "BIN", write_random), ("text", "TEX", write_text), ("runs", "BIN", write_runs))


def count(tools, folder, kind, entry, make, mib, rng):
    """The two tools' instruction counts for one bag, and the bag's size."""
    os.mkdir(folder)
    name = f"{kind}.bin"
    path = os.path.join(folder, name)
    make(path, mib * MIB, rng)
    listing = os.path.join(folder, "list.txt")
    write_list(listing, [f"FILE/{entry}:{name}"])
    bag = os.path.join(folder, "mail.bag")
    out = os.path.join(folder, "out")
    os.mkdir(out)
    pack = instructions([os.path.join(tools, "packsack", "packsack"), "measurement", listing, bag], folder)
    unpack = instructions([os.path.join(tools, "opensack", "opensack"), bag, os.path.join(out, "envelope.txt")], out)
    if entry == "BIN" and digest(os.path.join(out, name)) != digest(path):
        fail(f"{kind}, {mib} MiB: opensack did not give the file back")
    size = os.path.getsize(bag)
    shutil.rmtree(folder)
    return pack, unpack, size


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tools", help="the built tools (default: build/release/tools of this tree)")
    parser.add_argument("--sizes", type=int, nargs=2, default=(16, 32), metavar=("SMALL", "LARGE"))
    parser.add_argument("--dir", help="where to make the temporary directory (default: /dev/shm when it has room)")
    args = parser.parse_args()
    tools = tools_dir(args.tools, here)
    small, large = args.sizes
    if not 0 < small < large:
        fail("--sizes takes two sizes in MiB, the smaller first")
    work = tempfile.mkdtemp(prefix="mailbag-instructions-", dir=args.dir or default_work_parent())
    try:
        print(f"instructions in user space per input byte, from {small} to {large} MiB")
        print(f"  {'':8} {'packsack':>10} {'opensack':>10} {'opensack':>14}")
        print(f"  {'':8} {'per byte':>10} {'per byte':>10} {'per bag byte':>14}")
        for kind, entry, make in KINDS:
            pack, unpack, bag = {}, {}, {}
            for mib in (small, large):
                pack[mib], unpack[mib], bag[mib] = count(tools, os.path.join(work, f"{kind} {mib}"), kind, entry,
                                                         make, mib, random.Random(mib))
            step = (large - small) * MIB
            per_bag_byte = (unpack[large] - unpack[small]) / (bag[large] - bag[small])
            print(f"  {kind:<8} {(pack[large] - pack[small]) / step:>10.2f} "
                  f"{(unpack[large] - unpack[small]) / step:>10.2f} {per_bag_byte:>14.2f}")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
