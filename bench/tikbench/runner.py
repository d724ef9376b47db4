"""Running the variants: each on a fresh copy of the workload, to a file or on a pty of 80 x 25,
timed from its spawn to its reaping (user and system time from wait4), checked afterwards, in an
order that rotates from one repetition to the next."""

import errno
import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import termios
import time

from .common import BenchmarkError
from .workload import requireCorrect

kScreenRows, kScreenColumns = 25, 80
kRunTimeout = 120.0

# The commands the program is measured against besides the floor. They run with the queue
# directory as the current directory; ORPHANS (in the directory's own order) and KEEP are
# absolute paths outside it.
kCatFloorCommand = 'cat Q-* > /dev/null && xargs rm -- < "$ORPHANS"'
kPipelineCommand = r"""
LC_ALL=C grep -h -F '.TIC' Q-*.* | tr -d '\r' |
  awk '{ p = index(substr($0, 5), " "); n = p ? substr($0, p + 5) : $0;
         n = substr(n, 1, 12); sub(/ +$/, "", n); print n }' | LC_ALL=C sort -u > "$KEEP"
find . -maxdepth 1 -type f -iname '*.tic' -printf '%f\n' | LC_ALL=C grep -vxF -f "$KEEP" |
  xargs -r rm -f --
"""

kVariants = ["a", "b", "c", "cg", "c2", "d"]
kVariantTitles = {
    "a": "(a) tiksweep, stdout to a file",
    "b": "(b) tiksweep on a pty 80x25",
    "c": "(c) floor: the least the rules allow",
    "cg": "(cg) floor with the coming guards",
    "c2": "(c2) cat Q-* >/dev/null; xargs rm <orphans",
    "d": "(d) shell pipeline (grep/awk/sort/grep -vxF/rm)",
}
# Where each variant's output goes unless a run asks for the other route.
kDefaultRoute = {"a": "file", "b": "pty", "c": "file", "cg": "file", "c2": "file", "d": "file"}


class RunResult:
    def __init__(self, status, elapsedNs, userNs, systemNs, output):
        self.status = status        # exit status, or -signal
        self.elapsedNs = elapsedNs  # spawn to reaped child, output drained
        self.userNs = userNs        # user time of the child and of what it waited for
        self.systemNs = systemNs    # system time, likewise
        self.output = output        # bytes read from the pty (pty runs only)


class Process:
    """A spawned command that has not been reaped yet."""

    def __init__(self, pid, start, master, label):
        self.pid, self.start, self.master, self.label = pid, start, master, label


def spawn(argv, cwd, env, stdoutPath=None, onPty=False):
    """Start argv in cwd with stdout (and stderr) to stdoutPath, or on a fresh 80 x 25 pty.

    Both routes go through the same posix_spawn and wait4, so their harness costs differ only by
    the pty itself and the reading of its master side. (A fork of this interpreter would cost
    milliseconds of its own; posix_spawn costs a fraction of one.)"""
    master = None
    if onPty:
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", kScreenRows, kScreenColumns, 0, 0))
        slavePath = os.ttyname(slave)
        # The child is a session leader when it opens the slave, so the pty becomes its
        # controlling terminal, as a terminal window's would.
        actions = [(os.POSIX_SPAWN_OPEN, 0, slavePath, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
    else:
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_OPEN, 1, stdoutPath, os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
                    0o644),
                   (os.POSIX_SPAWN_OPEN, 2, stdoutPath + ".stderr",
                    os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    here = os.getcwd()
    os.chdir(cwd)  # posix_spawn has no directory of its own to give the child
    try:
        start = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=onPty)
    finally:
        os.chdir(here)
    if onPty:
        os.close(slave)
    return Process(pid, start, master, f"{argv[-1]} in {cwd}")


def finish(process, timeout=kRunTimeout):
    """Drain the pty (if any), reap the process, and give its RunResult; a process that
    outlives timeout is killed and raises BenchmarkError."""
    chunks = []
    killed = False
    deadline = time.monotonic() + timeout
    if process.master is not None:
        while True:
            ready, _, _ = select.select([process.master], [], [],
                                        max(deadline - time.monotonic(), 0))
            if not ready:
                os.kill(process.pid, signal.SIGKILL)
                killed = True
                break
            try:
                data = os.read(process.master, 65536)
            except OSError as error:
                if error.errno == errno.EIO:  # every slave side is closed
                    break
                raise
            if not data:
                break
            chunks.append(data)
    else:
        # A pidfd lets the wait have a deadline without polling, which would add its own latency.
        pidFd = os.pidfd_open(process.pid)
        ready, _, _ = select.select([pidFd], [], [], max(deadline - time.monotonic(), 0))
        os.close(pidFd)
        if not ready:
            os.kill(process.pid, signal.SIGKILL)
            killed = True
    _, waitStatus, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter_ns() - process.start
    if process.master is not None:
        os.close(process.master)
    if killed:
        tail = b"".join(chunks)[-300:]
        raise BenchmarkError(f"{process.label} did not end within {timeout:.0f} s" +
                             (f"; the terminal showed at last: {tail!r}" if chunks else ""))
    return RunResult(os.waitstatus_to_exitcode(waitStatus), elapsed,
                     int(usage.ru_utime * 1e9), int(usage.ru_stime * 1e9), b"".join(chunks))


def runCommand(argv, cwd, env, stdoutPath=None, onPty=False, timeout=kRunTimeout):
    return finish(spawn(argv, cwd, env, stdoutPath, onPty), timeout)


def waitForNewSecond(since):
    """Sleep until the clock has passed into a second after the one of `since`.

    A run treats a file whose times are at or after its own start as new; some file systems
    and some ways of taking the start keep whole seconds only. A copy made in the second before
    the run is then older than the run on every count."""
    target = int(since) + 1.02
    pause = target - time.time()
    if pause > 0:
        time.sleep(pause)


class Bench:
    """The variants of one workload, with what they need: the program, the floor, a scratch
    directory for the fresh copies."""

    def __init__(self, args, workload, binary, workRoot, floor):
        self.args = args
        self.workload = workload
        self.binary = binary
        self.workRoot = workRoot
        self.floor = floor
        self.serial = 0
        self.lastCopy = 0.0
        # The program and the floor get this environment and nothing more: its size moves the
        # instructions the loader and the C library execute, so an inherited one would make the
        # counts of one shell differ from another's.
        self.env = {"TERM": args.term, "LC_ALL": "C"}
        self.shell = shutil.which("sh") or "/bin/sh"

    def freshDirectory(self, label):
        self.serial += 1
        target = os.path.join(self.workRoot, f"run-{self.serial:03d}-{label}")
        self.workload.copyTo(target)
        # The cat floor deletes in the order the program meets the names: the directory's own.
        order = os.listdir(target)
        with open(target + ".orphans", "w") as out:
            out.writelines(n + "\n" for n in order if n in self.workload.orphans)
        self.lastCopy = time.time()
        return target

    def settle(self):
        """Let the copies made so far be older than any run started next (see
        waitForNewSecond)."""
        waitForNewSecond(self.lastCopy)

    def discard(self, directory):
        if not self.args.keep:
            shutil.rmtree(directory, ignore_errors=True)

    def command(self, variant):
        if variant in ("a", "b"):
            # Each copy is made a moment before its run, far younger than the program's default
            # minimum age: without this it would delete nothing.
            return [self.binary, "--min-age=0"]
        if variant == "c":
            return [self.floor]
        if variant == "cg":
            return [self.floor, "--guards"]
        script = kCatFloorCommand if variant == "c2" else kPipelineCommand
        return [self.shell, "-c", script]

    def envFor(self, variant, directory):
        if variant not in ("c2", "d"):
            return self.env
        return dict(self.env, PATH=os.environ.get("PATH", os.defpath),
                    KEEP=directory + ".keep", ORPHANS=directory + ".orphans")

    def start(self, variant, directory, wrapper=(), route=None):
        route = route or kDefaultRoute[variant]
        argv = list(wrapper) + self.command(variant)
        return spawn(argv, directory, self.envFor(variant, directory),
                     stdoutPath=directory + ".stdout", onPty=route == "pty")

    def run(self, variant, directory, wrapper=(), route=None):
        """Run one variant in a prepared directory, check it, give its RunResult."""
        route = route or kDefaultRoute[variant]
        # Tools under a wrapper (strace, valgrind) are far slower than the run itself.
        timeout = self.args.timeout * (20 if wrapper else 1)
        result = finish(self.start(variant, directory, wrapper, route), timeout)
        stdoutPath = directory + ".stdout"
        try:
            if result.status != 0:
                raise BenchmarkError(f"variant {variant} ended with status {result.status} in "
                                     f"{directory}")
            # Only the program and the floor write the keep list and the report.
            writesReport = variant in ("a", "b", "c", "cg")
            requireCorrect(self.workload, directory, keepListExpected=writesReport,
                           stdoutPath=stdoutPath if writesReport and route == "file" else None,
                           label=f"run {variant}")
        except BenchmarkError as error:
            tail = result.output[-300:] if route == "pty" else readTail(stdoutPath)
            raise BenchmarkError(f"{error}; its output ended with: {tail!r}") from None
        return result


def readTail(path, size=300):
    try:
        with open(path, "rb") as source:
            return source.read()[-size:]
    except OSError:
        return b""


def timeRepetitions(bench, reps, variants=kVariants, report=print):
    """Wall, user and system times of every variant, reps times, each on its own fresh copy."""
    times = {v: [] for v in variants}
    cpu = {v: [] for v in variants}
    ptyOutputs = []
    for rep in range(reps):
        shift = rep % len(variants)
        order = variants[shift:] + variants[:shift]
        directories = {v: bench.freshDirectory(f"rep{rep + 1}-{v}") for v in order}
        # Let the copies reach the disk so their write-back does not land inside a timing.
        subprocess.run(["sync", "-f", bench.workRoot], check=False)
        bench.settle()
        for variant in order:
            result = bench.run(variant, directories[variant])
            times[variant].append(result.elapsedNs)
            cpu[variant].append((result.userNs, result.systemNs))
            if variant == "b":
                ptyOutputs.append(result.output)
        for directory in directories.values():
            bench.discard(directory)
        report(f"  repetition {rep + 1}/{reps}: " +
               "  ".join(f"{v} {times[v][-1] / 1e6:7.1f} ms" for v in variants))
    return times, cpu, ptyOutputs


def harnessOverhead(bench, count=21):
    """Median cost of the harness itself around /bin/true, redirected and on a pty."""
    true = shutil.which("true") or "/bin/true"
    scratch = os.path.join(bench.workRoot, "harness")
    os.makedirs(scratch, exist_ok=True)
    onFile, onPty = [], []
    for _ in range(count):
        onFile.append(runCommand([true], scratch, bench.env, scratch + ".stdout").elapsedNs)
        onPty.append(runCommand([true], scratch, bench.env, onPty=True).elapsedNs)
    onFile.sort()
    onPty.sort()
    return onFile[count // 2], onPty[count // 2]
