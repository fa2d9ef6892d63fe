#!/usr/bin/env python3
"""Whole-process comparison of packsack and opensack with the copy limit,
the system's base64 and tar.

Makes its inputs in a temporary directory (removed at the end), checks that
every round trip gives the input back, and prints, for every target, the
ratio of two programs' times as the median over the rounds of ratios taken
within one round, with its spread, and PASS or FAIL; also each program's
time per run, its peak resident memory, and its instructions per byte. Exit
status 0 when every target passes.

Each target's two programs run back to back in every round, in turn first
and second, so that a change in the machine's load falls on both alike;
each of them runs as many times in a row as make up about a second
(--seconds), so that a pause of a tenth of a second elsewhere on the
machine is a small part of the figure. The ratio of a round is the ratio of
the two programs' mean times per run in it.

The copy limit of a tool's run is what the system takes to read the tool's
input and to write as many bytes as the tool writes, 64 KiB at a time with
dd, in the same directory. Whether a cost grows linearly with the input is
told by instruction counts (valgrind's callgrind), which do not change with
the machine's load, where wall times on a shared machine would.

    bench/compare.py [--tools DIR] [--rounds N] [--seconds S] [--pin CPUS]
                     [--nice N] [--dir TMP] [--keep]

DIR holds the built tools (default: build/release/tools of this tree).
--pin runs every timed program on the processors listed (such as 2,3),
--nice at the niceness given (below 0 needs root). The temporary directory
goes into TMP, by default the memory file system at /dev/shm when it has
room, or else the system's (which TMPDIR sets); it needs about 4 GiB. In
memory, no run pays for the writing back of what another wrote, which on a
disk moves the times by more than the targets allow.
"""

import argparse
import math
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

from measure import (MIB, Runner, check_text_round_trip, copy_limit_argv, copy_start, default_work_parent,
                     digest, fail, fresh_dir, instructions, load_average, machine, on_tmpfs, quartiles,
                     remove, tools_dir, write_list, write_random, write_runs, write_text)

LINEAR_NOISE = 0.02  # what a ratio of instruction counts may stray from 2
COPY_LIMITS = {"packsack": 1.0, "opensack": 1.1}  # the most a tool may take over its copy limit
MEMORY_NOISE_KIB = 512  # what a peak resident memory may stray by between runs


class Timed:
    """One program as a round times it: `repeats` runs in a row, each after
    `prepare` (not timed); `check` then looks at what the last run wrote."""

    def __init__(self, runner, name, case, argv, cwd, prepare=None, check=None, stdout_path=None):
        self.runner, self.name, self.case = runner, name, case
        self.argv, self.cwd, self.stdout_path = argv, cwd, stdout_path
        self.prepare, self.check = prepare, check
        self.repeats = 1
        self.times = []   # mean seconds per run, one for every time it was measured

    def measure(self):
        total = 0.0
        for _ in range(self.repeats):
            if self.prepare:
                self.prepare()
            # What earlier runs wrote goes to disk first, so that no run
            # pays for the write-back of another's output.
            os.sync()
            total += self.runner.run(self.argv, self.cwd, self.stdout_path, key=(self.name, self.case))
        if self.check:
            self.check()
        self.times.append(total / self.repeats)
        return self.times[-1]

    def calibrate(self, seconds):
        """Measures one run and sets the repeats that make up `seconds`."""
        self.repeats = 1
        one = self.measure()
        self.times.clear()
        self.repeats = max(1, math.ceil(seconds / max(one, 1e-3)))

    def label(self, name=None):
        return f"{name or self.name} {statistics.median(self.times):.3f} (x{self.repeats})"


class Pair:
    """A target: the ratio first / second of two programs' times, taken in
    every round from runs back to back, and the bound it must meet."""

    def __init__(self, name, first, second, bound_text, passes):
        self.name, self.first, self.second = name, first, second
        self.bound_text, self.passes = bound_text, passes
        self.ratios = []

    def round(self, k):
        order = (self.first, self.second) if k % 2 == 0 else (self.second, self.first)
        seconds = {id(t): t.measure() for t in order}
        self.ratios.append(seconds[id(self.first)] / seconds[id(self.second)])


# ------------------------------------------------------------------ cases

class Attachment:
    """A bag carrying one file, made and unpacked once to check the round
    trip, and the programs that the rounds time on it: packsack and opensack,
    and with `references` their copy limits, base64 and base64 -d."""

    def __init__(self, runner, tools, work, case, path, kind, references=False):
        self.case, self.kind, self.path = case, kind, path
        self.dir = os.path.join(work, case)
        os.mkdir(self.dir)
        name = os.path.basename(path)
        os.link(path, os.path.join(self.dir, name))
        listing = os.path.join(self.dir, "list.txt")
        write_list(listing, [f"FILE/{kind}:{name}"])
        bag = os.path.join(self.dir, "mail.bag")
        out = os.path.join(self.dir, "out")
        self.back = os.path.join(out, name)
        self.want = digest(path) if kind != "TEX" else None
        self.pack = Timed(runner, "packsack", case, [tools.packsack, "measurement", listing, bag], self.dir,
                          prepare=lambda: remove(bag))
        self.open = Timed(runner, "opensack", case, [tools.opensack, bag, os.path.join(out, "envelope.txt")], out,
                          prepare=lambda: fresh_dir(out), check=self.check_back)
        self.pack.measure()
        self.open.measure()
        if not references:
            return
        limit = os.path.join(self.dir, "limit.out")
        encoded = os.path.join(self.dir, "file.b64")
        decoded = os.path.join(self.dir, "file.dec")
        bag_size, file_size = os.path.getsize(bag), os.path.getsize(self.back)
        self.pack_limit = Timed(runner, "packsack limit", case, copy_limit_argv(path, limit, bag_size), self.dir,
                                prepare=lambda: remove(limit))
        self.open_limit = Timed(runner, "opensack limit", case, copy_limit_argv(bag, limit, file_size), self.dir,
                                prepare=lambda: remove(limit))
        self.base64 = Timed(runner, "base64", case, ["base64", path], self.dir, stdout_path=encoded,
                            prepare=lambda: remove(encoded))
        self.base64.measure()

        def check_decoded():
            if digest(decoded) != self.want:
                fail(f"{case}: base64 -d did not give the file back")
        self.base64_d = Timed(runner, "base64 -d", case, ["base64", "-d", encoded], self.dir, stdout_path=decoded,
                              prepare=lambda: remove(decoded), check=check_decoded)

    def check_back(self):
        if self.kind == "TEX":
            check_text_round_trip(self.path, self.back)
        elif digest(self.back) != self.want:
            fail(f"{self.case}: opensack did not give the file back")

    def timed(self):
        return [t for t in (self.pack, self.open, getattr(self, "pack_limit", None),
                            getattr(self, "open_limit", None), getattr(self, "base64", None),
                            getattr(self, "base64_d", None)) if t]


class SmallFiles:
    """opensack and tar on the same 20,000 files of 200 bytes, written into
    an empty directory and over the files that the program wrote before."""

    def __init__(self, runner, tools, work, rng, count=20_000, size=200):
        case = f"{count} small files"
        self.dir = os.path.join(work, "small files")
        src = os.path.join(self.dir, "src")
        os.makedirs(src)
        names = [f"f{k:05d}.bin" for k in range(count)]
        for name in names:
            with open(os.path.join(src, name), "wb") as f:
                f.write(rng.randbytes(size))
        list_path = os.path.join(src, "list.txt")
        write_list(list_path, [f"FILE/BIN:{name}" for name in names])
        bag = os.path.join(self.dir, "mail.bag")
        runner.run([tools.packsack, "small files", list_path, bag], src)
        archive = os.path.join(self.dir, "files.tar")
        runner.run(["tar", "cf", archive, "-C", src] + names, src)
        want = {name: digest(os.path.join(src, name)) for name in names[::997]}
        shutil.rmtree(src)
        self.timed = {}
        for tool, argv in (("opensack", [tools.opensack, bag, "envelope.txt"]), ("tar", ["tar", "xf", archive])):
            def check(out, tool=tool):
                for name, sha in want.items():
                    if digest(os.path.join(out, name)) != sha:
                        fail(f"{case}: {tool} did not give {name} back")
            new = os.path.join(self.dir, f"{tool} new")
            over = os.path.join(self.dir, f"{tool} over")
            os.mkdir(over)
            runner.run(argv, over)
            self.timed[f"{tool} new"] = Timed(runner, tool, case, argv, new, prepare=lambda new=new: fresh_dir(new),
                                              check=lambda new=new, check=check: check(new))
            self.timed[f"{tool} over"] = Timed(runner, tool, case, argv, over,
                                               check=lambda over=over, check=check: check(over))


def attachment_pairs(random_case, text_case, runs_case):
    r, t, u = random_case, text_case, runs_case
    pairs = []
    for tool in ("packsack", "opensack"):
        own, limit = (r.pack, r.pack_limit) if tool == "packsack" else (r.open, r.open_limit)
        bound = COPY_LIMITS[tool]
        pairs.append(Pair(f"{tool} 256 MiB random / copy limit (time)", own, limit, f"<= {bound}x",
                          lambda x, bound=bound: x <= bound))
    pairs.append(Pair("packsack 256 MiB random vs base64 (speed-up)", r.base64, r.pack, ">= 2x", lambda x: x >= 2))
    pairs.append(Pair("opensack 256 MiB random vs base64 -d (speed-up)", r.base64_d, r.open, ">= 3x",
                      lambda x: x >= 3))
    for tool in ("packsack", "opensack"):
        own = {c: (c.pack if tool == "packsack" else c.open) for c in (r, t, u)}
        pairs.append(Pair(f"{tool} 256 MiB text / 256 MiB random (time)", own[t], own[r], "<= 1.5x",
                          lambda x: x <= 1.5))
    for tool in ("packsack", "opensack"):
        own = {c: (c.pack if tool == "packsack" else c.open) for c in (r, t, u)}
        pairs.append(Pair(f"{tool} 256 MiB runs / 256 MiB random (time)", own[u], own[r], "< 1x",
                          lambda x: x < 1))
    return pairs


def small_file_pairs(small):
    return [Pair(f"opensack / tar, 20,000 small files {what}", small.timed[f"opensack {when}"],
                 small.timed[f"tar {when}"], "<= 1.3x", lambda x: x <= 1.3)
            for when, what in (("new", "into an empty directory"), ("over", "over the same files"))]


# ------------------------------------------------------------------ instruction counts

def count_attachment(tools, work, mib, source):
    """packsack's and opensack's instructions for a bag carrying the first
    `mib` MiB of source."""
    folder = os.path.join(work, f"count {mib} MiB")
    os.mkdir(folder)
    part = os.path.join(folder, "part.bin")
    copy_start(source, part, mib * MIB)
    listing = os.path.join(folder, "list.txt")
    write_list(listing, ["FILE/BIN:part.bin"])
    bag = os.path.join(folder, "mail.bag")
    out = os.path.join(folder, "out")
    os.mkdir(out)
    counts = {"packsack": instructions([tools.packsack, "measurement", listing, bag], folder),
              "opensack": instructions([tools.opensack, bag, os.path.join(out, "envelope.txt")], out)}
    if digest(os.path.join(out, "part.bin")) != digest(part):
        fail(f"{mib} MiB: opensack did not give the file back")
    shutil.rmtree(folder)
    return counts


def count_bags(runner, tools, work, count):
    """opensack's instructions for a mailbag file of `count` small bags."""
    folder = os.path.join(work, f"{count} bags")
    os.mkdir(folder)
    with open(os.path.join(folder, "note.txt"), "wb") as f:
        f.write(b"A short note.\r\n" * 20)
    listing = os.path.join(folder, "list.txt")
    write_list(listing, ["FILE/TEX:note.txt"])
    one = os.path.join(folder, "one.bag")
    runner.run([tools.packsack, "one bag", listing, one], folder)
    with open(one, "rb") as f:
        bag = f.read()
    many = os.path.join(folder, "mail.bag")
    with open(many, "wb") as f:
        for _ in range(count):
            f.write(bag)
    out = os.path.join(folder, "out")
    os.mkdir(out)
    n = instructions([tools.opensack, many, os.path.join(out, "envelope.txt")], out)
    with open(os.path.join(out, "envelope.txt"), "rb") as f:
        if f.read().count(b"FILE/TEX:note.txt") != count:
            fail(f"{count} bags: opensack did not unpack every bag")
    shutil.rmtree(folder)
    return n


def count_entries(tools, work, count, rng):
    """packsack's and opensack's instructions for one bag whose entries name
    1000 small files in turn."""
    folder = os.path.join(work, f"{count} entries")
    os.mkdir(folder)
    files = []
    for k in range(1000):
        name = f"f{k:04d}.bin"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(rng.randbytes(rng.randint(20, 600)))
        files.append(name)
    listing = os.path.join(folder, "list.txt")
    write_list(listing, [f"FILE/BIN:{files[k % len(files)]}" for k in range(count)])
    bag = os.path.join(folder, "mail.bag")
    out = os.path.join(folder, "out")
    os.mkdir(out)
    counts = (instructions([tools.packsack, "measurement", listing, bag], folder),
              instructions([tools.opensack, bag, os.path.join(out, "envelope.txt")], out))
    for name in files[::97]:
        if digest(os.path.join(out, name)) != digest(os.path.join(folder, name)):
            fail(f"{count} entries: opensack did not give {name} back")
    shutil.rmtree(folder)
    return counts


# ------------------------------------------------------------------ report

class Tools:
    def __init__(self, tools):
        self.packsack = os.path.join(tools, "packsack", "packsack")
        self.opensack = os.path.join(tools, "opensack", "opensack")


class Report:
    def __init__(self):
        self.failed = 0

    def target(self, name, value, bound, passed):
        verdict = "PASS" if passed else "FAIL"
        self.failed += 0 if passed else 1
        print(f"{verdict}  {name:<58} {value:>19}   target {bound}")

    def pair(self, p):
        q1, median, q3 = quartiles(p.ratios)
        self.target(p.name, f"{median:.2f}x [{q1:.2f}-{q3:.2f}]", p.bound_text, p.passes(median))


def parse_cpus(text):
    try:
        cpus = {int(c) for c in text.split(",")}
    except ValueError:
        fail(f"--pin takes processor numbers such as 2,3, not {text}")
    return cpus


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tools", help="the built tools (default: build/release/tools of this tree)")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--seconds", type=float, default=1.0, help="the time each program runs for in a round")
    parser.add_argument("--pin", type=parse_cpus, help="run the timed programs on these processors (2,3)")
    parser.add_argument("--nice", type=int, default=0, help="run the timed programs at this niceness")
    parser.add_argument("--dir", help="where to make the temporary directory (default: /dev/shm when it has room)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    args = parser.parse_args()
    tools = Tools(tools_dir(args.tools, here))
    for program in ("base64", "dd", "tar", "valgrind"):
        if shutil.which(program) is None:
            fail(f"no {program} on PATH")

    work = tempfile.mkdtemp(prefix="mailbag-compare-", dir=args.dir or default_work_parent())
    rng = random.Random(20261222)
    runner = Runner(args.pin, args.nice)
    started = time.monotonic()
    try:
        print(f"machine: {machine()}")
        print(f"work directory: {'memory (tmpfs)' if on_tmpfs(work) else 'disk'}")
        pinned = f"pinned to {','.join(map(str, sorted(args.pin)))}" if args.pin else "not pinned"
        print(f"timed runs: {pinned}, niceness {args.nice}")
        print(f"load average at the start: {load_average()}")
        print("measuring (about ten minutes) ...", flush=True)

        # The memory check: the same tools on 8 MiB and on 1 GiB. From 8 MiB
        # on, every buffer of a run is in use (a file's buffers and the ones
        # its writer thread holds), so only a buffer that grew with the file
        # would show.
        small_file = os.path.join(work, "small.bin")
        write_random(small_file, 8 * MIB, rng)
        big_file = os.path.join(work, "big.bin")
        write_random(big_file, 256 * MIB, rng)
        for _ in range(3):
            copy_start(big_file, big_file, 256 * MIB, append=True)
        for case, path in (("8 MiB", small_file), ("1 GiB", big_file)):
            Attachment(runner, tools, work, case, path, "BIN")
            shutil.rmtree(os.path.join(work, case))
        remove(small_file, big_file)

        # Speed: random, text and runs of 256 MiB, the copy limits and base64
        # on the random file; many small files against tar.
        random_file = os.path.join(work, "random.bin")
        write_random(random_file, 256 * MIB, rng)
        text_file = os.path.join(work, "text.txt")
        write_text(text_file, 256 * MIB, rng)
        runs_file = os.path.join(work, "runs.bin")
        write_runs(runs_file, 256 * MIB, rng)
        cases = [Attachment(runner, tools, work, "256 MiB random", random_file, "BIN", references=True),
                 Attachment(runner, tools, work, "256 MiB text", text_file, "TEX"),
                 Attachment(runner, tools, work, "256 MiB runs", runs_file, "BIN")]
        small = SmallFiles(runner, tools, work, rng)
        pairs = attachment_pairs(*cases) + small_file_pairs(small)
        timed = [t for c in cases for t in c.timed()] + list(small.timed.values())
        for t in timed:
            t.calibrate(args.seconds)
        for k in range(args.rounds):
            for p in pairs:
                p.round(k)
        for c in cases:
            shutil.rmtree(c.dir)
        shutil.rmtree(small.dir)
        remove(text_file, runs_file)
        measured = time.monotonic() - started

        # Linear cost, in instructions: 64 against 128 MiB, 10,000 against
        # 20,000 bags in a file and entries in a bag.
        print("counting instructions (a few minutes) ...", flush=True)
        sizes = (64, 128)
        attached = {mib: count_attachment(tools, work, mib, random_file) for mib in sizes}
        remove(random_file)
        counts = (10_000, 20_000)
        bags = {n: count_bags(runner, tools, work, n) for n in counts}
        entries = {n: count_entries(tools, work, n, rng) for n in counts}

        print()
        r, t, u = cases
        print(f"wall time of one run in seconds, median of {args.rounds} rounds (runs in a row per round)")
        print(f"  256 MiB random   {r.pack.label()}  {r.pack_limit.label('copy limit')}  {r.base64.label()}")
        print(f"                   {r.open.label()}  {r.open_limit.label('copy limit')}  {r.base64_d.label()}")
        print(f"  256 MiB text     {t.pack.label()}  {t.open.label()}")
        print(f"  256 MiB runs     {u.pack.label()}  {u.open.label()}")
        s = small.timed
        print(f"  20,000 files of 200 bytes   new: {s['opensack new'].label()}  {s['tar new'].label()}")
        print(f"                              over the old: {s['opensack over'].label()}  {s['tar over'].label()}")
        print()
        print("instructions in user space, in millions")
        for mib, c in attached.items():
            print(f"  {mib:>7} MiB      packsack {c['packsack'] / 1e6:9.1f}  opensack {c['opensack'] / 1e6:9.1f}")
        for n, c in bags.items():
            print(f"  {n:>7} bags     opensack {c / 1e6:9.1f}")
        for n, (p, o) in entries.items():
            print(f"  {n:>7} entries  packsack {p / 1e6:9.1f}  opensack {o / 1e6:9.1f}")
        step = (sizes[1] - sizes[0]) * MIB
        per_byte = {tool: (attached[sizes[1]][tool] - attached[sizes[0]][tool]) / step
                    for tool in ("packsack", "opensack")}
        print(f"  per byte of the carried file ({sizes[0]} to {sizes[1]} MiB): "
              f"packsack {per_byte['packsack']:.2f}  opensack {per_byte['opensack']:.2f}")
        print()
        print("peak resident memory in KiB")
        for (tool, case), kib in runner.peaks.items():
            if "limit" not in tool and tool != "tar" and "bags" not in case:
                print(f"  {tool:<9} {case:<16} {kib:>8}")
        print()
        print(f"load average at the end: {load_average()}; measured in {measured / 60:.1f} minutes")
        print(f"ratios: the median of the {args.rounds} rounds' ratios [lower quartile-upper quartile]")
        print()

        rep = Report()
        for p in pairs:
            rep.pair(p)
        for tool in ("packsack", "opensack"):
            one, giga = runner.peaks[(tool, "8 MiB")], runner.peaks[(tool, "1 GiB")]
            # The same: within what the system's own accounting varies by
            # from run to run (a few hundred KiB), far below any buffer that
            # grew with the file.
            rep.target(f"{tool} peak memory, 8 MiB / 1 GiB attachment (KiB)", f"{one}/{giga}",
                       f"<= 8192 each, same (+-{MEMORY_NOISE_KIB})",
                       max(one, giga) <= 8192 and abs(giga - one) <= MEMORY_NOISE_KIB)
        # Linear work takes at most twice the instructions for twice the
        # input (less, by what a run costs whatever its input); a cost that
        # grows faster (a quadratic one gives 4x) stands out well beyond.
        linear = f"<= 2x (+{LINEAR_NOISE:.0%})"
        bound = 2 * (1 + LINEAR_NOISE)
        for tool in ("packsack", "opensack"):
            ratio = attached[128][tool] / attached[64][tool]
            rep.target(f"{tool} attachment 128 / 64 MiB (instructions)", f"{ratio:.2f}x", linear, ratio <= bound)
        ratio = bags[20_000] / bags[10_000]
        rep.target("opensack 20,000 / 10,000 bags in a file (instructions)", f"{ratio:.2f}x", linear,
                   ratio <= bound)
        for k, tool in enumerate(("packsack", "opensack")):
            ratio = entries[20_000][k] / entries[10_000][k]
            rep.target(f"{tool} 20,000 / 10,000 entries in a bag (instructions)", f"{ratio:.2f}x", linear,
                       ratio <= bound)
        print()
        print("all targets met" if rep.failed == 0 else f"{rep.failed} target(s) missed")
        return 0 if rep.failed == 0 else 1
    finally:
        if args.keep:
            print(f"inputs kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
