#!/usr/bin/env python3
"""Whole-process comparison of packsack and opensack with the copy limit and
the system's base64.

Makes its inputs in a temporary directory (removed at the end), runs the
tools, base64 and the copy limit alternately several times, checks that
every round trip gives the input back, and prints the median times, the
ratios against each target, and the peak resident memory of every run,
with PASS or FAIL per target. Exit status 0 when every target passes.

The copy limit of a tool's run is what the system takes to read the tool's
input and to write as many bytes as the tool writes, 64 KiB at a time with
dd, in the same directory. Whether a cost grows linearly with the input is
told by instruction counts (valgrind's callgrind), which do not change with
the machine's load, where wall times on a shared machine would.

    bench/compare.py [--tools DIR] [--rounds N] [--dir TMP] [--keep]

DIR holds the built tools (default: build/release/tools of this tree). The
temporary directory goes into TMP, by default the memory file system at
/dev/shm when it has room, or else the system's (which TMPDIR sets); it
needs about 4 GiB. In memory, no run pays for the writing back of what
another wrote, which on a disk moves the times by more than the targets
allow.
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
LINEAR_NOISE = 0.02  # what a ratio of instruction counts may stray from 2
COPY_LIMIT = 1.25  # the most a tool may take over the copy limit
MEMORY_NOISE_KIB = 512  # what a peak resident memory may stray by between runs
WORK_SPACE = 6 << 30  # the room a work directory in memory must have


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


def copy_limit_argv(src, dst, size):
    """A shell command that reads src and writes `size` bytes to dst, 64 KiB
    at a time, as two dd runs."""
    blocks = (size + 65535) // 65536
    return ["sh", "-c", f"dd if='{src}' of=/dev/null bs=64K status=none && "
                        f"dd if=/dev/zero of='{dst}' bs=64K count={blocks} status=none"]


VALGRIND = shutil.which("valgrind")


def instructions(argv, cwd):
    """The instructions that argv runs in user space, counted by callgrind;
    a failure stops the script."""
    done = subprocess.run([VALGRIND, "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                          cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, timeout=20 * RUN_LIMIT)
    if done.returncode != 0:
        sys.exit(f"compare: {' '.join(argv)} under callgrind ended with status {done.returncode}")
    for line in done.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1])
    sys.exit(f"compare: callgrind gave no count for {' '.join(argv)}")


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

class Tools:
    """Runs the tools and base64, keeping each one's peak memory per case."""

    def __init__(self, tools):
        self.packsack = os.path.join(tools, "packsack", "packsack")
        self.opensack = os.path.join(tools, "opensack", "opensack")
        self.peaks = {}   # (tool, case) -> peak KiB over its runs
        self.counting = False   # give instruction counts in place of times

    def timed(self, tool, case, argv, cwd, stdout_path=None):
        """The run's wall time, or its instruction count when counting."""
        if self.counting:
            return instructions(argv, cwd)
        # What earlier runs wrote goes to disk first, so that no run pays
        # for the write-back of another's output.
        os.sync()
        r = run(argv, cwd, stdout_path)
        key = (tool, case)
        self.peaks[key] = max(self.peaks.get(key, 0), r.peak_kib)
        return r.seconds

    def pack(self, case, list_path, bag_path):
        remove(bag_path)
        return self.timed("packsack", case, [self.packsack, "measurement", list_path, bag_path],
                          os.path.dirname(list_path))

    def open(self, case, bag_path, out_dir):
        shutil.rmtree(out_dir, ignore_errors=True)
        os.mkdir(out_dir)
        return self.timed("opensack", case, [self.opensack, bag_path, os.path.join(out_dir, "envelope.txt")],
                          out_dir)


class Attachment:
    """A bag carrying one file: packsack and opensack (and, as references,
    their copy limits, base64 and base64 -d on the same file), each round
    trip checked."""

    def __init__(self, tools, work, case, path, entry_kind, with_base64=False):
        self.tools, self.case, self.kind, self.with_base64 = tools, case, entry_kind, with_base64
        self.path = path
        self.name = os.path.basename(path)
        self.dir = os.path.join(work, case)
        os.mkdir(self.dir)
        os.link(path, os.path.join(self.dir, self.name))
        self.list = os.path.join(self.dir, "list.txt")
        write_list(self.list, [f"FILE/{entry_kind}:{self.name}"])
        self.bag = os.path.join(self.dir, "mail.bag")
        self.out = os.path.join(self.dir, "out")
        self.encoded = os.path.join(self.dir, "file.b64")
        self.decoded = os.path.join(self.dir, "file.dec")
        self.want = digest(path)
        self.limit = os.path.join(self.dir, "limit.out")
        self.times = {"packsack": [], "opensack": [], "base64": [], "base64 -d": [],
                      "packsack limit": [], "opensack limit": []}

    def round(self):
        t, c = self.tools, self.case
        self.times["packsack"].append(t.pack(c, self.list, self.bag))
        if self.with_base64:
            remove(self.limit)
            self.times["packsack limit"].append(t.timed(
                "packsack limit", c, copy_limit_argv(self.path, self.limit, os.path.getsize(self.bag)),
                self.dir))
            remove(self.limit, self.encoded)
            self.times["base64"].append(t.timed("base64", c, ["base64", self.path], self.dir, self.encoded))
        self.times["opensack"].append(t.open(c, self.bag, self.out))
        back = os.path.join(self.out, self.name)
        if self.kind == "TEX":
            check_text_round_trip(self.path, back)
        elif digest(back) != self.want:
            sys.exit(f"compare: {c}: opensack did not give the file back")
        size = os.path.getsize(back)
        shutil.rmtree(self.out)
        if self.with_base64:
            self.times["opensack limit"].append(t.timed(
                "opensack limit", c, copy_limit_argv(self.bag, self.limit, size), self.dir))
            remove(self.limit, self.decoded)
            self.times["base64 -d"].append(
                t.timed("base64 -d", c, ["base64", "-d", self.encoded], self.dir, self.decoded))
            if digest(self.decoded) != self.want:
                sys.exit(f"compare: {c}: base64 -d did not give the file back")
            remove(self.decoded)

    def medians(self):
        shutil.rmtree(self.dir)
        return {tool: statistics.median(t) for tool, t in self.times.items() if t}


class ManyBags:
    """opensack on a mailbag file of many small bags."""

    def __init__(self, tools, work, count):
        self.tools, self.count, self.case = tools, count, f"{count} bags"
        self.dir = os.path.join(work, self.case)
        os.mkdir(self.dir)
        with open(os.path.join(self.dir, "note.txt"), "wb") as f:
            f.write(b"A short note.\r\n" * 20)
        list_path = os.path.join(self.dir, "list.txt")
        write_list(list_path, ["FILE/TEX:note.txt"])
        one = os.path.join(self.dir, "one.bag")
        run([tools.packsack, "one bag", list_path, one], self.dir)
        with open(one, "rb") as f:
            bag = f.read()
        self.bag = os.path.join(self.dir, "mail.bag")
        with open(self.bag, "wb") as f:
            for _ in range(count):
                f.write(bag)
        self.out = os.path.join(self.dir, "out")
        self.times = []

    def round(self):
        self.times.append(self.tools.open(self.case, self.bag, self.out))
        with open(os.path.join(self.out, "envelope.txt"), "rb") as f:
            if f.read().count(b"FILE/TEX:note.txt") != self.count:
                sys.exit(f"compare: {self.case}: opensack did not unpack every bag")

    def medians(self):
        shutil.rmtree(self.dir)
        return statistics.median(self.times)


class ManyEntries:
    """packsack and opensack on one bag whose entries name 1000 small files
    in turn."""

    def __init__(self, tools, work, count, rng):
        self.tools, self.case = tools, f"{count} entries"
        self.dir = os.path.join(work, self.case)
        os.mkdir(self.dir)
        self.files = []
        for k in range(1000):
            name = f"f{k:04d}.bin"
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(rng.randbytes(rng.randint(20, 600)))
            self.files.append(name)
        self.list = os.path.join(self.dir, "list.txt")
        write_list(self.list, [f"FILE/BIN:{self.files[k % len(self.files)]}" for k in range(count)])
        self.bag = os.path.join(self.dir, "mail.bag")
        self.out = os.path.join(self.dir, "out")
        self.packs, self.opens = [], []

    def round(self):
        self.packs.append(self.tools.pack(self.case, self.list, self.bag))
        self.opens.append(self.tools.open(self.case, self.bag, self.out))
        for name in self.files[::97]:
            if digest(os.path.join(self.out, name)) != digest(os.path.join(self.dir, name)):
                sys.exit(f"compare: {self.case}: opensack did not give {name} back")

    def medians(self):
        shutil.rmtree(self.dir)
        return statistics.median(self.packs), statistics.median(self.opens)


class SmallFiles:
    """opensack and tar on the same 20,000 files of 200 bytes, written into
    an empty directory and over the files of the run before."""

    def __init__(self, tools, work, rng, count=20_000, size=200):
        self.tools, self.case = tools, f"{count} small files"
        self.dir = os.path.join(work, "small files")
        src = os.path.join(self.dir, "src")
        os.makedirs(src)
        self.names = [f"f{k:05d}.bin" for k in range(count)]
        for name in self.names:
            with open(os.path.join(src, name), "wb") as f:
                f.write(rng.randbytes(size))
        list_path = os.path.join(src, "list.txt")
        write_list(list_path, [f"FILE/BIN:{name}" for name in self.names])
        self.bag = os.path.join(self.dir, "mail.bag")
        run([tools.packsack, "small files", list_path, self.bag], src)
        self.tar = os.path.join(self.dir, "files.tar")
        run(["tar", "cf", self.tar, "-C", src] + self.names, src)
        self.want = {name: digest(os.path.join(src, name)) for name in self.names[::997]}
        shutil.rmtree(src)
        self.out = os.path.join(self.dir, "out")
        self.times = {"opensack new": [], "opensack over": [], "tar new": [], "tar over": []}

    def round(self):
        t = self.tools
        for tool, argv in (("opensack", [t.opensack, self.bag, "envelope.txt"]), ("tar", ["tar", "xf", self.tar])):
            shutil.rmtree(self.out, ignore_errors=True)
            os.mkdir(self.out)
            self.times[f"{tool} new"].append(t.timed(tool, self.case, argv, self.out))
            self.times[f"{tool} over"].append(t.timed(tool, self.case, argv, self.out))
            for name, want in self.want.items():
                if digest(os.path.join(self.out, name)) != want:
                    sys.exit(f"compare: {self.case}: {tool} did not give {name} back")
        shutil.rmtree(self.out)

    def medians(self):
        shutil.rmtree(self.dir)
        return {k: statistics.median(v) for k, v in self.times.items()}


def measure(cases, rounds):
    """Runs the cases' rounds interleaved, so that a change in the machine's
    load during the run falls on all of them alike."""
    os.sync()
    for _ in range(rounds):
        for case in cases:
            case.round()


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


def default_work_parent():
    """The memory file system when it has room, else None (the system's
    temporary directory)."""
    shm = "/dev/shm"
    if os.path.isdir(shm) and os.access(shm, os.W_OK) and on_tmpfs(shm):
        st = os.statvfs(shm)
        if st.f_bavail * st.f_frsize >= WORK_SPACE:
            return shm
    return None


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
        line = f"{verdict}  {name:<60} {value:>9}   target {limit}"
        if aim:
            line += f", aim {aim}"
        print(line)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tools", default=os.path.join(here, "..", "build", "release", "tools"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--dir", help="where to make the temporary directory (default: /dev/shm when it has room)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    args = parser.parse_args()
    tools = os.path.abspath(args.tools)
    for tool in ("packsack", "opensack"):
        if not os.access(os.path.join(tools, tool, tool), os.X_OK):
            sys.exit(f"compare: no {tool} under {tools}; build with: cmake --workflow --preset release")
    for program in ("base64", "dd", "tar", "valgrind"):
        if shutil.which(program) is None:
            sys.exit(f"compare: no {program} on PATH")

    work = tempfile.mkdtemp(prefix="mailbag-compare-", dir=args.dir or default_work_parent())
    rng = random.Random(20261222)
    try:
        print(f"machine: {machine()}")
        print(f"work directory: {'memory (tmpfs)' if on_tmpfs(work) else 'disk'}")
        runner = Tools(tools)
        r = args.rounds
        print("measuring (a few minutes) ...", flush=True)

        # The memory check: the same tools on 8 MiB and on 1 GiB. From 8 MiB
        # on, every buffer of a run is in use (a file's 1 MiB buffer and the
        # one its writer thread holds), so only a buffer that grew with the
        # file would show.
        small_file = os.path.join(work, "small.bin")
        write_random(small_file, 8 * MIB, rng)
        big_file = os.path.join(work, "big.bin")
        write_random(big_file, 256 * MIB, rng)
        for _ in range(3):
            copy_start(big_file, big_file, 256 * MIB, append=True)
        memory = [Attachment(runner, work, "8 MiB", small_file, "BIN"), Attachment(runner, work, "1 GiB", big_file, "BIN")]
        measure(memory, 1)
        for case in memory:
            case.medians()
        remove(small_file, big_file)

        # Speed: random, text and runs of 256 MiB, the copy limits and base64
        # on the random file.
        random_file = os.path.join(work, "random.bin")
        write_random(random_file, 256 * MIB, rng)
        text_file = os.path.join(work, "text.txt")
        write_text(text_file, 256 * MIB, rng)
        runs_file = os.path.join(work, "runs.bin")
        write_runs(runs_file, 256 * MIB, rng)
        speed = [Attachment(runner, work, "256 MiB random", random_file, "BIN", with_base64=True),
                 Attachment(runner, work, "256 MiB text", text_file, "TEX"),
                 Attachment(runner, work, "256 MiB runs", runs_file, "BIN")]
        measure(speed, r)
        binary, text, runs = (case.medians() for case in speed)
        remove(text_file, runs_file)

        # Many small files, against tar on the same files.
        small = SmallFiles(runner, work, rng)
        measure([small], r)
        small_files = small.medians()

        # Linear cost, in instructions: 64 against 128 MiB, 10,000 against
        # 20,000 bags in a file and entries in a bag.
        print("counting instructions (a few minutes) ...", flush=True)
        runner.counting = True
        sizes = (64, 128)
        parts = []
        for mib in sizes:
            part = os.path.join(work, f"part{mib}.bin")
            copy_start(random_file, part, mib * MIB)
            parts.append(part)
        remove(random_file)
        counts = (10_000, 20_000)
        linear_cases = ([Attachment(runner, work, f"{mib} MiB random", part, "BIN")
                         for mib, part in zip(sizes, parts)] +
                        [ManyBags(runner, work, n) for n in counts] +
                        [ManyEntries(runner, work, n, rng) for n in counts])
        measure(linear_cases, 1)
        attached = {mib: case.medians() for mib, case in zip(sizes, linear_cases[:2])}
        bags = {n: case.medians() for n, case in zip(counts, linear_cases[2:4])}
        entries = {n: case.medians() for n, case in zip(counts, linear_cases[4:])}
        remove(*parts)

        print()
        print(f"median wall time in seconds ({r} rounds)")
        print(f"  256 MiB random   packsack {binary['packsack']:.3f}  copy limit {binary['packsack limit']:.3f}"
              f"  base64    {binary['base64']:.3f}")
        print(f"                   opensack {binary['opensack']:.3f}  copy limit {binary['opensack limit']:.3f}"
              f"  base64 -d {binary['base64 -d']:.3f}")
        print(f"  256 MiB text     packsack {text['packsack']:.3f}  opensack {text['opensack']:.3f}")
        print(f"  256 MiB runs     packsack {runs['packsack']:.3f}  opensack {runs['opensack']:.3f}")
        print(f"  20,000 files of 200 bytes   new: opensack {small_files['opensack new']:.3f}"
              f"  tar {small_files['tar new']:.3f}   over the old: opensack {small_files['opensack over']:.3f}"
              f"  tar {small_files['tar over']:.3f}")
        print()
        print("instructions in user space, in millions")
        for mib, t in attached.items():
            print(f"  {mib:>7} MiB      packsack {t['packsack'] / 1e6:9.1f}  opensack {t['opensack'] / 1e6:9.1f}")
        for n, t in bags.items():
            print(f"  {n:>7} bags     opensack {t / 1e6:9.1f}")
        for n, (p, o) in entries.items():
            print(f"  {n:>7} entries  packsack {p / 1e6:9.1f}  opensack {o / 1e6:9.1f}")
        print()
        print("peak resident memory in KiB")
        for (tool, case), kib in runner.peaks.items():
            if "limit" not in tool and tool != "tar":
                print(f"  {tool:<9} {case:<16} {kib:>8}")
        print()

        rep = Report()
        for tool in ("packsack", "opensack"):
            ratio = binary[tool] / binary[f"{tool} limit"]
            rep.target(f"{tool} 256 MiB random / copy limit (time)", f"{ratio:.2f}x",
                       f"<= {COPY_LIMIT}x", ratio <= COPY_LIMIT)
        ratio = binary["base64"] / binary["packsack"]
        rep.target("packsack 256 MiB random vs base64 (speed-up)", f"{ratio:.2f}x", ">= 2x", ratio >= 2)
        ratio = binary["base64 -d"] / binary["opensack"]
        rep.target("opensack 256 MiB random vs base64 -d (speed-up)", f"{ratio:.2f}x", ">= 3x", ratio >= 3)
        for tool in ("packsack", "opensack"):
            ratio = text[tool] / binary[tool]
            rep.target(f"{tool} 256 MiB text / 256 MiB random (time)", f"{ratio:.2f}x", "<= 1.5x", ratio <= 1.5)
        for tool in ("packsack", "opensack"):
            ratio = runs[tool] / binary[tool]
            rep.target(f"{tool} 256 MiB runs / 256 MiB random (time)", f"{ratio:.2f}x", "< 1x", ratio < 1)
        for when in ("new", "over"):
            ratio = small_files[f"opensack {when}"] / small_files[f"tar {when}"]
            what = "into an empty directory" if when == "new" else "over the same files"
            rep.target(f"opensack / tar, 20,000 small files {what}", f"{ratio:.2f}x", "<= 1.3x", ratio <= 1.3)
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
