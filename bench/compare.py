#!/usr/bin/env python3
"""Whole-process comparison of packsack and opensack with the system's base64.

Makes its inputs in a temporary directory (removed at the end), runs the
tools and base64 alternately several times, checks that every round trip
gives the input back, and prints the median times, the ratios against each
target, and the peak resident memory of every run, with PASS or FAIL per
target. Exit status 0 when every target passes.

    bench/compare.py [--tools DIR] [--rounds N] [--dir TMP] [--keep]

DIR holds the built tools (default: build/release/tools of this tree). The
temporary directory goes into TMP (default: the system's, which TMPDIR
sets); it needs about 4 GiB.
"""

import argparse
import hashlib
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

MIB = 1 << 20
RUN_LIMIT = 300  # seconds; a run that takes longer is killed


class Run:
    def __init__(self, seconds, peak_kib):
        self.seconds = seconds
        self.peak_kib = peak_kib


# The peak memory that the system reports for a child includes what its
# parent held when it started it, and this script holds more than a tool;
# /usr/bin/time, itself small, starts the tool and reports the tool's own.
TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def run(argv, cwd, stdout_path=None):
    """Runs argv in cwd, standard output to stdout_path (or nowhere), and
    gives its wall time and peak resident memory; a failure stops the script."""
    peak_file = os.path.join(cwd, ".peak") if TIME else None
    command = [TIME, "-f", "%M", "-o", peak_file] + argv if TIME else argv
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        child = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=subprocess.DEVNULL)
        timer = threading.Timer(RUN_LIMIT, child.kill)
        timer.start()
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
        timer.cancel()
        child.returncode = os.waitstatus_to_exitcode(status)
    finally:
        if stdout_path:
            out.close()
    if child.returncode != 0:
        sys.exit(f"compare: {' '.join(argv)} ended with status {child.returncode}")
    peak = usage.ru_maxrss
    if peak_file:
        with open(peak_file) as f:
            peak = int(f.read().split()[-1])
        os.remove(peak_file)
    return Run(seconds, peak)


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(4 * MIB):
            h.update(chunk)
    return h.hexdigest()


def remove(*paths):
    for path in paths:
        if os.path.exists(path):
            os.remove(path)


# ------------------------------------------------------------------ inputs

def write_random(path, size, rng):
    with open(path, "wb") as f:
        left = size
        while left > 0:
            n = min(left, 4 * MIB)
            f.write(rng.randbytes(n))
            left -= n


def write_text(path, size, rng):
    """Lines of 0 to about 200 characters of words, with CR LF ends: a
    piece of 4 MiB made at random, repeated."""
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(1, 10)))
             for _ in range(3000)]
    lines = []
    length = 0
    while length < 4 * MIB:
        line = " ".join(rng.choices(words, k=rng.choice((0, 1, 3, 8, 12, 20, 30)))) + "\r\n"
        lines.append(line)
        length += len(line)
    piece = "".join(lines).encode()
    with open(path, "wb") as f:
        left = size
        while left > 0:
            f.write(piece[:left])
            left -= min(left, len(piece))


def write_runs(path, size, rng):
    """Runs of 200 to 5000 equal bytes."""
    with open(path, "wb") as f:
        left = size
        while left > 0:
            n = min(left, rng.randint(200, 5000))
            f.write(bytes([rng.randrange(256)]) * n)
            left -= n


def write_list(path, entries):
    with open(path, "wb") as f:
        f.write(b"TO: office\r\nSUBJECT: measurement\r\n")
        for entry in entries:
            f.write(entry.encode() + b"\r\n")
        f.write(b"<END OF MESSAGE>\r\n")


# ------------------------------------------------------------------ cases

class Bench:
    def __init__(self, tools, work, rounds):
        self.packsack = os.path.join(tools, "packsack", "packsack")
        self.opensack = os.path.join(tools, "opensack", "opensack")
        self.work = work
        self.rounds = rounds
        self.peaks = {}   # (tool, case) -> peak KiB over its runs

    def note_peak(self, tool, case, r):
        key = (tool, case)
        self.peaks[key] = max(self.peaks.get(key, 0), r.peak_kib)

    def pack(self, case, list_path, bag_path):
        remove(bag_path)
        r = run([self.packsack, "measurement", list_path, bag_path], self.work)
        self.note_peak("packsack", case, r)
        return r

    def open(self, case, bag_path, out_dir):
        shutil.rmtree(out_dir, ignore_errors=True)
        os.mkdir(out_dir)
        r = run([self.opensack, bag_path, os.path.join(out_dir, "envelope.txt")], out_dir)
        self.note_peak("opensack", case, r)
        return r

    def attachment(self, case, path, entry_kind, rounds, with_base64=False):
        """Medians of packsack and opensack on a bag carrying one file (and
        of base64 and base64 -d on the same file), each round trip checked."""
        name = os.path.basename(path)
        case_dir = os.path.join(self.work, case)
        os.mkdir(case_dir)
        carried = os.path.join(case_dir, name)
        os.link(path, carried)
        list_path = os.path.join(case_dir, "list.txt")
        write_list(list_path, [f"FILE/{entry_kind}:{name}"])
        bag_path = os.path.join(case_dir, "mail.bag")
        out_dir = os.path.join(case_dir, "out")
        encoded = os.path.join(case_dir, "file.b64")
        decoded = os.path.join(case_dir, "file.dec")
        want = digest(path)
        times = {"packsack": [], "opensack": [], "base64": [], "base64 -d": []}
        for _ in range(rounds):
            times["packsack"].append(self.pack(case, list_path, bag_path).seconds)
            if with_base64:
                remove(encoded)
                r = run(["base64", path], case_dir, encoded)
                self.note_peak("base64", case, r)
                times["base64"].append(r.seconds)
            times["opensack"].append(self.open(case, bag_path, out_dir).seconds)
            back = os.path.join(out_dir, name)
            if entry_kind == "TEX":
                check_text_round_trip(path, back)
            elif digest(back) != want:
                sys.exit(f"compare: {case}: opensack did not give the file back")
            if with_base64:
                remove(decoded)
                r = run(["base64", "-d", encoded], case_dir, decoded)
                self.note_peak("base64 -d", case, r)
                times["base64 -d"].append(r.seconds)
                if digest(decoded) != want:
                    sys.exit(f"compare: {case}: base64 -d did not give the file back")
        shutil.rmtree(case_dir)
        return {tool: statistics.median(t) for tool, t in times.items() if t}

    def many_bags(self, case, count, rounds):
        """opensack on a mailbag file of `count` small bags."""
        case_dir = os.path.join(self.work, case)
        os.mkdir(case_dir)
        with open(os.path.join(case_dir, "note.txt"), "wb") as f:
            f.write(b"A short note.\r\n" * 20)
        list_path = os.path.join(case_dir, "list.txt")
        write_list(list_path, ["FILE/TEX:note.txt"])
        one = os.path.join(case_dir, "one.bag")
        run([self.packsack, "one bag", list_path, one], case_dir)
        with open(one, "rb") as f:
            bag = f.read()
        bag_path = os.path.join(case_dir, "mail.bag")
        with open(bag_path, "wb") as f:
            for _ in range(count):
                f.write(bag)
        out_dir = os.path.join(case_dir, "out")
        times = [self.open(case, bag_path, out_dir).seconds for _ in range(rounds)]
        with open(os.path.join(out_dir, "envelope.txt"), "rb") as f:
            if f.read().count(b"FILE/TEX:note.txt") != count:
                sys.exit(f"compare: {case}: opensack did not unpack every bag")
        shutil.rmtree(case_dir)
        return statistics.median(times)

    def many_entries(self, case, count, rounds, rng):
        """packsack and opensack on one bag of `count` entries, which name
        1000 small files in turn."""
        case_dir = os.path.join(self.work, case)
        os.mkdir(case_dir)
        files = []
        for k in range(1000):
            name = f"f{k:04d}.bin"
            with open(os.path.join(case_dir, name), "wb") as f:
                f.write(rng.randbytes(rng.randint(20, 600)))
            files.append(name)
        list_path = os.path.join(case_dir, "list.txt")
        write_list(list_path, [f"FILE/BIN:{files[k % len(files)]}" for k in range(count)])
        bag_path = os.path.join(case_dir, "mail.bag")
        out_dir = os.path.join(case_dir, "out")
        packs, opens = [], []
        for _ in range(rounds):
            packs.append(self.pack(case, list_path, bag_path).seconds)
            opens.append(self.open(case, bag_path, out_dir).seconds)
        for name in files[:: 97]:
            if digest(os.path.join(out_dir, name)) != digest(os.path.join(case_dir, name)):
                sys.exit(f"compare: {case}: opensack did not give {name} back")
        shutil.rmtree(case_dir)
        return statistics.median(packs), statistics.median(opens)


def check_text_round_trip(original, back):
    """A text comes back with CR LF line ends and one closing Ctrl-Z."""
    with open(original, "rb") as a, open(back, "rb") as b:
        while chunk := a.read(4 * MIB):
            if b.read(len(chunk)) != chunk:
                sys.exit("compare: the text did not come back")
        if b.read() != b"\x1a":
            sys.exit("compare: the text did not end with one Ctrl-Z")


# ------------------------------------------------------------------ report

def on_tmpfs(path):
    """True when path lies on a file system in memory."""
    best, kind = "", ""
    with open("/proc/mounts") as f:
        for line in f:
            fields = line.split()
            mount = fields[1]
            if (path == mount or path.startswith(mount.rstrip("/") + "/")) and len(mount) > len(best):
                best, kind = mount, fields[2]
    return kind == "tmpfs"


def copy_start(src, dst, size, append=False):
    """Copies the first `size` bytes of src to dst (or adds them to it)."""
    with open(src, "rb") as a, open(dst, "ab" if append else "wb") as b:
        left = size
        while left > 0 and (chunk := a.read(min(left, 4 * MIB))):
            b.write(chunk)
            left -= len(chunk)


def machine():
    model, cores = "unknown", 0
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name") and model == "unknown":
                model = line.split(":", 1)[1].strip()
            if line.startswith("processor"):
                cores += 1
    return f"{model}, {cores} cores"


class Report:
    def __init__(self):
        self.failed = 0

    def target(self, name, value, limit, passed, aim=None):
        verdict = "PASS" if passed else "FAIL"
        self.failed += 0 if passed else 1
        line = f"{verdict}  {name:<58} {value:>7}   target {limit}"
        if aim:
            line += f", aim {aim}"
        print(line)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tools", default=os.path.join(here, "..", "build", "release", "tools"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--dir", help="where to make the temporary directory")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    args = parser.parse_args()
    tools = os.path.abspath(args.tools)
    for tool in ("packsack", "opensack"):
        if not os.access(os.path.join(tools, tool, tool), os.X_OK):
            sys.exit(f"compare: no {tool} under {tools}; build with: cmake --workflow --preset release")
    if shutil.which("base64") is None:
        sys.exit("compare: no base64 on PATH")

    work = tempfile.mkdtemp(prefix="mailbag-compare-", dir=args.dir)
    rng = random.Random(20261222)
    try:
        print(f"machine: {machine()}")
        print(f"work directory: {'memory (tmpfs)' if on_tmpfs(work) else 'disk'}")
        b = Bench(tools, work, args.rounds)
        r = args.rounds
        print("measuring (a few minutes) ...", flush=True)

        # Each input is made just before its case and removed after it.
        random_file = os.path.join(work, "random.bin")
        write_random(random_file, 256 * MIB, rng)
        binary = b.attachment("256 MiB random", random_file, "BIN", r, with_base64=True)
        half_file = os.path.join(work, "half.bin")
        copy_start(random_file, half_file, 128 * MIB)
        half = b.attachment("128 MiB random", half_file, "BIN", r)
        remove(half_file)
        big_file = os.path.join(work, "big.bin")
        for _ in range(4):
            copy_start(random_file, big_file, 256 * MIB, append=True)
        remove(random_file)
        b.attachment("1 GiB", big_file, "BIN", 1)
        remove(big_file)
        small_file = os.path.join(work, "small.bin")
        write_random(small_file, MIB, rng)
        b.attachment("1 MiB", small_file, "BIN", 1)
        text_file = os.path.join(work, "text.txt")
        write_text(text_file, 256 * MIB, rng)
        text = b.attachment("256 MiB text", text_file, "TEX", r)
        remove(text_file)
        runs_file = os.path.join(work, "runs.bin")
        write_runs(runs_file, 256 * MIB, rng)
        runs = b.attachment("256 MiB runs", runs_file, "BIN", r)
        remove(runs_file)
        bags = {n: b.many_bags(f"{n} bags", n, r) for n in (50_000, 100_000)}
        entries = {n: b.many_entries(f"{n} entries", n, r, rng) for n in (50_000, 100_000)}

        print()
        print("median wall time in seconds")
        print(f"  256 MiB random   packsack {binary['packsack']:.3f}  base64   {binary['base64']:.3f}"
              f"  opensack {binary['opensack']:.3f}  base64 -d {binary['base64 -d']:.3f}")
        print(f"  256 MiB text     packsack {text['packsack']:.3f}  opensack {text['opensack']:.3f}")
        print(f"  256 MiB runs     packsack {runs['packsack']:.3f}  opensack {runs['opensack']:.3f}")
        print(f"  128 MiB random   packsack {half['packsack']:.3f}  opensack {half['opensack']:.3f}")
        for n, t in bags.items():
            print(f"  {n:>7} bags     opensack {t:.3f}")
        for n, (p, o) in entries.items():
            print(f"  {n:>7} entries  packsack {p:.3f}  opensack {o:.3f}")
        print()
        print("peak resident memory in KiB")
        for (tool, case), kib in b.peaks.items():
            print(f"  {tool:<9} {case:<16} {kib:>8}")
        print()

        rep = Report()
        ratio = binary["base64"] / binary["packsack"]
        rep.target("packsack 256 MiB random vs base64 (speed-up)", f"{ratio:.2f}x", ">= 2x", ratio >= 2, "3x")
        ratio = binary["base64 -d"] / binary["opensack"]
        rep.target("opensack 256 MiB random vs base64 -d (speed-up)", f"{ratio:.2f}x", ">= 3x", ratio >= 3, "6x")
        for tool in ("packsack", "opensack"):
            ratio = text[tool] / binary[tool]
            rep.target(f"{tool} 256 MiB text / 256 MiB random (time)", f"{ratio:.2f}x", "<= 1.5x", ratio <= 1.5)
        for tool in ("packsack", "opensack"):
            ratio = runs[tool] / binary[tool]
            rep.target(f"{tool} 256 MiB runs / 256 MiB random (time)", f"{ratio:.2f}x", "< 1x", ratio < 1)
        for tool in ("packsack", "opensack"):
            one, giga = b.peaks[(tool, "1 MiB")], b.peaks[(tool, "1 GiB")]
            rep.target(f"{tool} peak memory, 1 MiB / 1 GiB attachment (KiB)", f"{one}/{giga}",
                       "<= 8192 each, same", max(one, giga) <= 8192 and abs(giga - one) <= 256)
        for tool in ("packsack", "opensack"):
            ratio = binary[tool] / half[tool]
            rep.target(f"{tool} attachment 256 / 128 MiB (time)", f"{ratio:.2f}x", "<= 2x", ratio <= 2)
        ratio = bags[100_000] / bags[50_000]
        rep.target("opensack 100,000 / 50,000 bags in a file (time)", f"{ratio:.2f}x", "<= 2x", ratio <= 2)
        for k, tool in enumerate(("packsack", "opensack")):
            ratio = entries[100_000][k] / entries[50_000][k]
            rep.target(f"{tool} 100,000 / 50,000 entries in a bag (time)", f"{ratio:.2f}x", "<= 2x", ratio <= 2)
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
