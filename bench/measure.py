"""What the benchmark scripts share: running a program with its wall time
and peak memory, counting its instructions with callgrind, the inputs they
make, and telling the machine and the work directory.

A timed run can be pinned to a set of processors and given a niceness
(Runner), so that the effect of either on a loaded machine can be shown.
"""

import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

MIB = 1 << 20
RUN_LIMIT = 300  # seconds; a run that takes longer is killed
WORK_SPACE = 6 << 30  # the room a work directory in memory must have

# The peak memory that the system reports for a child includes what its
# parent held when it started it, and this script holds more than a tool;
# /usr/bin/time, itself small, starts the tool and reports the tool's own.
TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
VALGRIND = shutil.which("valgrind")


def fail(message):
    sys.exit(f"{os.path.basename(sys.argv[0])}: {message}")


class Runner:
    """Runs programs, optionally pinned to `cpus` and at niceness `nice`,
    and keeps each one's peak resident memory per (program, case)."""

    def __init__(self, cpus=None, nice=0):
        self.cpus, self.nice = cpus, nice
        self.peaks = {}

    def _setup_child(self):
        if self.cpus:
            os.sched_setaffinity(0, self.cpus)
        if self.nice:
            os.nice(self.nice)

    def run(self, argv, cwd, stdout_path=None, key=None):
        """Runs argv in cwd, standard output to stdout_path (or nowhere),
        and gives its wall time in seconds; a failure stops the script."""
        peak_file = os.path.join(cwd, ".peak") if TIME else None
        command = [TIME, "-f", "%M", "-o", peak_file] + argv if TIME else argv
        out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
        try:
            start = time.perf_counter()
            child = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                     stderr=subprocess.DEVNULL, preexec_fn=self._setup_child)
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
            fail(f"{' '.join(argv)} ended with status {child.returncode}")
        peak = usage.ru_maxrss
        if peak_file:
            with open(peak_file) as f:
                peak = int(f.read().split()[-1])
            os.remove(peak_file)
        if key:
            self.peaks[key] = max(self.peaks.get(key, 0), peak)
        return seconds


def instructions(argv, cwd):
    """The instructions that argv runs in user space, counted by callgrind;
    a failure stops the script."""
    if VALGRIND is None:
        fail("no valgrind on PATH")
    done = subprocess.run([VALGRIND, "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                          cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, timeout=20 * RUN_LIMIT)
    if done.returncode != 0:
        fail(f"{' '.join(argv)} under callgrind ended with status {done.returncode}")
    for line in done.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1])
    fail(f"callgrind gave no count for {' '.join(argv)}")


def copy_limit_argv(src, dst, size):
    """A shell command that reads src and writes `size` bytes to dst, 64 KiB
    at a time, as two dd runs."""
    blocks = (size + 65535) // 65536
    return ["sh", "-c", f"dd if='{src}' of=/dev/null bs=64K status=none && "
                        f"dd if=/dev/zero of='{dst}' bs=64K count={blocks} status=none"]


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


def fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.mkdir(path)


def quartiles(values):
    """The lower quartile, the median and the upper quartile."""
    if len(values) < 2:
        return values[0], values[0], values[0]
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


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


def copy_start(src, dst, size, append=False):
    """Copies the first `size` bytes of src to dst (or adds them to it)."""
    with open(src, "rb") as a, open(dst, "ab" if append else "wb") as b:
        left = size
        while left > 0 and (chunk := a.read(min(left, 4 * MIB))):
            b.write(chunk)
            left -= len(chunk)


def check_text_round_trip(original, back):
    """A text comes back with CR LF line ends and one closing Ctrl-Z."""
    with open(original, "rb") as a, open(back, "rb") as b:
        while chunk := a.read(4 * MIB):
            if b.read(len(chunk)) != chunk:
                fail("the text did not come back")
        if b.read() != b"\x1a":
            fail("the text did not end with one Ctrl-Z")


# ------------------------------------------------------------------ the machine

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


def machine():
    model, cores = "unknown", 0
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name") and model == "unknown":
                model = line.split(":", 1)[1].strip()
            if line.startswith("processor"):
                cores += 1
    return f"{model}, {cores} cores"


def load_average():
    """The machine's load over the last 1, 5 and 15 minutes, as text."""
    one, five, fifteen = os.getloadavg()
    return f"{one:.1f} {five:.1f} {fifteen:.1f}"


def tools_dir(given, here):
    """The directory of the built tools, checked."""
    tools = os.path.abspath(given or os.path.join(here, "..", "build", "release", "tools"))
    for tool in ("packsack", "opensack"):
        if not os.access(os.path.join(tools, tool, tool), os.X_OK):
            fail(f"no {tool} under {tools}; build with: cmake --preset release && cmake --build --preset release")
    return tools
