"""Running the variants: each on a fresh copy of the workload, to a file or on a pty of 80 x 25,
timed from its spawn to its reaping (user and system time from wait4), checked afterwards, in an
order that rotates from one repetition to the next."""

import collections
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
from .workload import problemsOf

kVariantTitles = {"a": "(a) tiksweep, stdout to a file", "b": "(b) tiksweep on a pty 80x25",
                  "cg": "(cg) the floor, guards included"}


# status: exit status or -signal; elapsedNs: spawn to reaped child, output drained; userNs and
# systemNs: of the child and of what it waited for; output: what the pty showed (pty runs only).
RunResult = collections.namedtuple("RunResult", "status elapsedNs userNs systemNs output")
Process = collections.namedtuple("Process", "pid start master label")


def spawn(argv, cwd, env, stdoutPath=None, onPty=False):
    """Start argv in cwd with stdout to stdoutPath (stderr beside it, ".stderr"), or on a fresh
    80 x 25 pty that becomes its controlling terminal. (posix_spawn costs a fraction of the
    milliseconds a fork of this interpreter would.)"""
    master = None
    if onPty:
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        # A session leader that opens the slave makes it its controlling terminal.
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
    else:
        create = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_OPEN, 1, stdoutPath, create, 0o644),
                   (os.POSIX_SPAWN_OPEN, 2, stdoutPath + ".stderr", create, 0o644)]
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


def finish(process, timeout):
    """Drain the pty (if any) and reap the process; one that outlives timeout is killed and
    raises BenchmarkError."""
    chunks = []
    deadline = time.monotonic() + timeout
    # A pidfd gives the wait a deadline without polling, which would add its own latency.
    source = process.master if process.master is not None else os.pidfd_open(process.pid)
    killed = False
    while not killed:
        ready, _, _ = select.select([source], [], [], max(deadline - time.monotonic(), 0))
        killed = not ready
        if killed:
            os.kill(process.pid, signal.SIGKILL)
        elif process.master is None:
            break
        else:
            try:
                data = os.read(source, 65536)
            except OSError as error:
                if error.errno != errno.EIO:  # EIO: every slave side is closed
                    raise
                data = b""
            if not data:
                break
            chunks.append(data)
    _, waitStatus, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter_ns() - process.start
    os.close(source)
    if killed:
        raise BenchmarkError(f"{process.label} did not end within {timeout:.0f} s")
    return RunResult(os.waitstatus_to_exitcode(waitStatus), elapsed,
                     int(usage.ru_utime * 1e9), int(usage.ru_stime * 1e9), b"".join(chunks))


class Bench:
    """The variants, run on fresh copies of the workload of the moment in one scratch
    directory."""

    def __init__(self, args, workload, workRoot, floor):
        self.args, self.workload, self.workRoot, self.floor = args, workload, workRoot, floor
        self.serial = 0
        self.lastCopy = 0.0
        # Nothing inherited: the environment's size moves the loader's instruction count.
        self.env = {"TERM": args.term, "LC_ALL": "C"}

    def freshDirectory(self, label):
        self.serial += 1
        target = os.path.join(self.workRoot, f"run-{self.serial:03d}-{label}")
        self.workload.copyTo(target)
        self.lastCopy = time.time()
        return target

    def settle(self):
        """Sleep into a second after the last copy: a run treats a file whose times are at or
        after its start as new, and some file systems keep whole seconds only."""
        time.sleep(max(int(self.lastCopy) + 1.02 - time.time(), 0))

    def discard(self, directory):
        if not self.args.keep:
            shutil.rmtree(directory, ignore_errors=True)

    def run(self, variant, directory, wrapper=()):
        """Run one variant in a prepared directory, check what it left, give its RunResult."""
        onPty = variant == "b"
        stdoutPath = directory + ".stdout"
        # Copies are made a moment before their runs, far younger than the default minimum age.
        command = [self.floor, self.workload.linesPath, self.workload.orphansPath] \
            if variant == "cg" else [self.args.binary, "--min-age=0"]
        process = spawn(list(wrapper) + command, directory, self.env, stdoutPath=stdoutPath,
                        onPty=onPty)
        # Under strace or valgrind a run is far slower.
        result = finish(process, self.args.timeout * (20 if wrapper else 1))
        problems = [f"status {result.status}"] if result.status != 0 else []
        problems += problemsOf(self.workload, directory, None if onPty else stdoutPath)
        if problems:
            tail = result.output if onPty else open(stdoutPath, "rb").read()
            raise BenchmarkError(f"run {variant} in {directory} is wrong: " + "; ".join(problems)
                                 + f"; its output ended with: {tail[-300:]!r}")
        return result


def timeRepetitions(bench, reps):
    """{variant: [RunResult]} over reps repetitions, each run on its own fresh copy."""
    results = {variant: [] for variant in kVariantTitles}
    variants = list(kVariantTitles)
    for rep in range(reps):
        order = variants[rep % len(variants):] + variants[:rep % len(variants)]
        directories = {v: bench.freshDirectory(f"rep{rep + 1}-{v}") for v in order}
        # The copies reach the disk first, so their write-back lands in no timing.
        subprocess.run(["sync", "-f", bench.workRoot], check=False)
        bench.settle()
        for variant in order:
            results[variant].append(bench.run(variant, directories[variant]))
        for directory in directories.values():
            bench.discard(directory)
        print(f"  repetition {rep + 1}/{reps}: " + "  ".join(
            f"{v} {results[v][-1].elapsedNs / 1e6:7.1f} ms" for v in variants), flush=True)
    return results
