"""soak: repeated runs of the program while a synthetic mailer works in the queue directory,
counting the TIC files a run deleted although a queue line names them.

    bench/soak [BINARY] [--runs N] [--modes live,pair] [--seed S] [--workdir DIR] ...

Every run starts on a fresh copy of a workload of 5,000 queue files and 5,000 TIC files (2,500
kept, each named by exactly one queue line, so a queue file that a run misses leaves its TIC
file unprotected; 2,500 orphans; the other 2,500 queue lines name TIC files that are not there,
which keeps the keep list at 5,000 slots). While the run goes on, the mailer works in bursts and
pauses: in a burst it writes a new TIC file every few milliseconds and, a moment later, the
queue line naming it, mostly as a new queue file and sometimes appended to an existing one.
(With --late-share some lines come much later, as from a mailer that writes its TIC files well
ahead of its queue; that is a test for the program's --min-age.)

Modes: "live" runs the program once beside the mailer; "pair" also starts a second run in the
same directory about 80 ms after the first.

After the run (the mailer stopped and every line it owed written) a TIC file is lost when a
queue line names it, it existed when the run started or the mailer wrote it before the line
naming it, and it is gone. The soak prints per run the exit status and why a run stopped (the
last line of its report), what it deleted and what was lost, and at the end the totals per
mode; its exit status is 1 when anything was lost."""

import argparse
import os
import random
import re
import shutil
import sys
import tempfile
import threading
import time

from .common import BenchmarkError, defaultBinary, isExecutable
from .rules import namedTicFiles
from .runner import finish, spawn, waitForNewSecond
from .workload import Workload

kModes = ("live", "pair")


# ---------------------------------------------------------------------------------------------
# Reading what a run left


def reportOf(stdoutPath):
    """(deletions shown, Number Deleted or None, last line) of a run's plain report."""
    try:
        with open(stdoutPath, "rb") as source:
            text = source.read().decode("latin-1")
    except OSError:
        return [], None, ""
    lines = [line for line in re.split(r"\r\n|\n", text)]
    shown = [line[len("DELETING TIC File "):].rstrip(" ") for line in lines
             if line.startswith("DELETING TIC File ")]
    deleted = None
    for line in lines:
        match = re.match(r"^  Number Deleted      = +(-?\d+)", line)
        if match:
            deleted = int(match.group(1))
    last = next((line.strip() for line in reversed(lines) if line.strip()), "")
    return shown, deleted, last


def outcomeOf(status, lastLine, stderrPath):
    """"normal end", or why the run stopped: the message of its error report (the last line
    of its report, or else of its standard error)."""
    if status == 0:
        return "normal end"
    if " in module " in lastLine:
        return lastLine.split(" in module ")[0]
    try:
        with open(stderrPath, errors="replace") as source:
            errorLines = [line.strip() for line in source if line.strip()]
    except OSError:
        errorLines = []
    return errorLines[-1] if errorLines else f"status {status}"


# ---------------------------------------------------------------------------------------------
# The mailer


class Mailer(threading.Thread):
    """Writes TIC files and the queue lines naming them into one directory until stopped.

    Every TIC file is written (and closed) before any line names it. Each action is recorded
    with its monotonic time, so a run can be told which queue changes fell inside it."""

    def __init__(self, directory, rng, options, serial):
        super().__init__(daemon=True)
        self.directory = directory
        self.rng = rng
        self.options = options
        self.serial = serial            # first number for this run's names
        self.stopping = threading.Event()
        self.pending = []               # (due, ticName, append) lines owed
        self.ticWritten = []            # names of the TIC files written
        self.queueChanges = []          # (time, "new" | "append", queue file name)
        self.queueFiles = None
        self.error = None

    def run(self):
        try:
            self.work()
        except Exception as error:  # reported by the soak, which must not hang on it
            self.error = error

    def uniform(self, bounds):
        low, high = bounds
        return self.rng.uniform(low, high) / 1000.0

    def work(self):
        options = self.options
        self.queueFiles = [n for n in os.listdir(self.directory) if n.upper().startswith("Q-")]
        bursting = self.rng.random() < 0.5
        now = time.monotonic()
        phaseEnd = now + self.uniform(options.burst_ms if bursting else options.pause_ms)
        nextTic = now
        while not self.stopping.is_set():
            now = time.monotonic()
            self.writeDueLines(now)
            if now >= phaseEnd:
                bursting = not bursting
                phaseEnd = now + self.uniform(options.burst_ms if bursting else options.pause_ms)
                nextTic = now
            if bursting and now >= nextTic:
                self.writeTic(now)
                nextTic = now + self.uniform(options.interval_ms)
            wake = min([phaseEnd] + ([nextTic] if bursting else []) +
                       [due for due, _, _ in self.pending])
            time.sleep(min(max(wake - time.monotonic(), 0), 0.001))
        # What the mailer owes is written after the run, so that the check after it sees every
        # line that names a TIC file the mailer wrote.
        self.writeDueLines(float("inf"))

    def writeTic(self, now):
        name = f"M{self.serial + len(self.ticWritten):07d}.TIC"
        self.writeFile(name, f"Area FIDO-FILES\r\nFile {name}\r\nOrigin 2:250/1\r\n".encode())
        self.ticWritten.append(name)
        late = self.rng.random() < self.options.late_share
        delay = self.uniform(self.options.late_ms if late else self.options.line_ms)
        append = self.rng.random() < self.options.append_share
        self.pending.append((now + delay, name, append))

    def writeDueLines(self, now):
        due = [item for item in self.pending if item[0] <= now]
        self.pending = [item for item in self.pending if item[0] > now]
        for _, ticName, append in sorted(due):
            if append:
                target = self.rng.choice(self.queueFiles)
                fd = os.open(os.path.join(self.directory, target), os.O_WRONLY | os.O_APPEND)
                try:
                    os.write(fd, f"FILE {ticName}\r\n".encode())
                finally:
                    os.close(fd)
                kind = "append"
            else:
                target = f"Q-M{int(ticName[1:8]) % 100000:05d}.OUT"
                self.writeFile(target, (f";Q mailer\r\nADDR 2:250/9\r\nFILE {ticName}\r\n"
                                        "SEND ARCmail\r\n").encode())
                self.queueFiles.append(target)
                kind = "new"
            self.queueChanges.append((time.monotonic(), kind, target))

    def writeFile(self, name, data):
        fd = os.open(os.path.join(self.directory, name), os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
                     0o644)
        try:
            os.write(fd, data)
        finally:
            os.close(fd)

    def stop(self):
        self.stopping.set()
        self.join()
        if self.error is not None:
            raise BenchmarkError(f"the mailer failed: {self.error}")


# ---------------------------------------------------------------------------------------------
# One run


class ProgramRun:
    def __init__(self, label, status, outcome, shown, deleted, offsetMs):
        self.label, self.status, self.outcome = label, status, outcome
        self.shown, self.deleted = shown, deleted
        self.offsetMs = offsetMs  # when it started after the first run


class RunRecord:
    def __init__(self, mode, number):
        self.mode, self.number = mode, number
        self.programs = []
        self.lost = []
        self.orphansLeft = 0
        self.mailerTics = 0
        self.queueChanges = []
        self.changesWhileRunning = 0


def soakRun(soak, mode, number):
    """One run of mode on a fresh copy; gives its RunRecord."""
    options, workload = soak.options, soak.workload
    directory = os.path.join(soak.workRoot, f"{mode}-{number:03d}")
    workload.copyTo(directory)
    # The copy must be older than the run on any clock a run may take its start from.
    waitForNewSecond(time.time())
    # A generator of its own: draws shared with this thread would interleave differently from
    # one soak to the next, and the seed would not give the same mailer again.
    mailer = Mailer(directory, random.Random(soak.rng.random()), options,
                    serial=soak.nextSerial())
    env = dict(os.environ, LC_ALL="C")
    argv = [soak.binary] + options.program_arg
    mailer.start()
    time.sleep(soak.rng.uniform(*options.lead_ms) / 1000.0)
    started = time.monotonic()
    processes = [("first", spawn(argv, directory, env, stdoutPath=directory + ".first"), 0.0)]
    if mode == "pair":
        delay = soak.rng.uniform(options.second_after_ms - options.second_jitter_ms,
                                 options.second_after_ms + options.second_jitter_ms)
        time.sleep(max(started + delay / 1000.0 - time.monotonic(), 0))
        offset = (time.monotonic() - started) * 1000.0
        processes.append(("second", spawn(argv, directory, env,
                                          stdoutPath=directory + ".second"), offset))
    results = []
    try:
        for label, process, offset in processes:
            results.append((label, finish(process, options.timeout), offset))
    finally:
        ended = time.monotonic()
        mailer.stop()

    record = RunRecord(mode, number)
    for label, result, offset in results:
        shown, deleted, last = reportOf(directory + "." + label)
        outcome = outcomeOf(result.status, last, f"{directory}.{label}.stderr")
        record.programs.append(ProgramRun(label, result.status, outcome, shown, deleted, offset))
    present = set(os.listdir(directory))
    # Every TIC file the mailer wrote came before the line naming it.
    eligible = soak.initialTics | set(mailer.ticWritten)
    named = namedTicFiles(directory)
    record.lost = sorted(name for name in named & eligible if name not in present)
    record.orphansLeft = len(workload.orphans & present)
    record.mailerTics = len(mailer.ticWritten)
    record.queueChanges = mailer.queueChanges
    record.changesWhileRunning = sum(1 for at, _, _ in mailer.queueChanges
                                     if started <= at <= ended)
    if not options.keep:
        shutil.rmtree(directory, ignore_errors=True)
        for label, _, _ in results:
            for suffix in ("", ".stderr"):
                path = f"{directory}.{label}{suffix}"
                if os.path.exists(path):
                    os.remove(path)
    return record


def describe(record):
    parts = []
    for program in record.programs:
        deleted = program.deleted if program.deleted is not None else "-"
        text = (f"{program.label}{f' (+{program.offsetMs:.0f} ms)' if program.offsetMs else ''}:"
                f" status {program.status} {program.outcome}, deleted {deleted}"
                f" (shown {len(program.shown)})")
        parts.append(text)
    new = sum(1 for _, kind, _ in record.queueChanges if kind == "new")
    appends = len(record.queueChanges) - new
    lost = "lost 0"
    if record.lost:
        ours = sum(1 for name in record.lost if name.startswith("M"))
        lost = (f"LOST {len(record.lost)} ({len(record.lost) - ours} of the workload, {ours} of "
                "the mailer: " + ", ".join(record.lost[:3]) +
                (", ..." if len(record.lost) > 3 else "") + ")")
    return (f"{record.mode} {record.number:3d}  " + "; ".join(parts) + f"; {lost}; "
            f"orphans left {record.orphansLeft}; mailer {record.mailerTics} TIC, {new} new "
            f"queue files, {appends} appends, {record.changesWhileRunning} queue changes while "
            "running")


def summarize(mode, records):
    lines = []
    lost = sum(len(r.lost) for r in records)
    ours = sum(1 for r in records for name in r.lost if name.startswith("M"))
    withLoss = sum(1 for r in records if r.lost)
    quiet = sum(1 for r in records if r.changesWhileRunning == 0)
    lines.append(f"{mode}: {len(records)} runs, {lost} lost in {withLoss} runs ({lost - ours} "
                 f"of the workload's TIC files, {ours} of the mailer's); the queue did not "
                 f"change while the program ran in {quiet} runs")
    for label in ("first", "second"):
        outcomes = {}
        for record in records:
            for program in record.programs:
                if program.label == label:
                    outcomes[program.outcome] = outcomes.get(program.outcome, 0) + 1
        if outcomes:
            normal = outcomes.pop("normal end", 0)
            stopped = sum(outcomes.values())
            why = ", ".join(f"{why} {count}" for why, count in
                            sorted(outcomes.items(), key=lambda item: -item[1]))
            lines.append(f"  {label} run: {normal} ended normally, {stopped} stopped"
                         + (f" ({why})" if why else ""))
    return lost, lines


# ---------------------------------------------------------------------------------------------


class Soak:
    def __init__(self, options, binary, workRoot):
        self.options = options
        self.binary = binary
        self.workRoot = workRoot
        self.rng = random.Random(options.seed)
        self.serial = 1
        self.workload = Workload.make(os.path.join(workRoot, "workload"), options.queue_files,
                                      options.tic_files, nameOnce=True)
        self.initialTics = set(os.listdir(self.workload.template)) - self.workload.queueNames

    def nextSerial(self):
        # Names are never reused, so a TIC file of one run is never taken for another's.
        serial = self.serial
        self.serial += 10000
        return serial


def bounds(text):
    low, _, high = text.partition(":")
    return (float(low), float(high or low))


def parseArguments(argv):
    parser = argparse.ArgumentParser(prog="soak", description=__doc__.splitlines()[0],
                                     formatter_class=argparse.ArgumentDefaultsHelpFormatter)
    parser.add_argument("binary", nargs="?", default=defaultBinary(),
                        help="the program under test")
    parser.add_argument("--runs", type=int, default=20, help="runs per mode")
    parser.add_argument("--modes", default=",".join(kModes),
                        help="comma-separated: live (a mailer), pair (and a second run)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the mailer's timing")
    parser.add_argument("--workdir", help="where the scratch directory goes (default $TMPDIR)")
    parser.add_argument("--keep", action="store_true", help="keep every run's directory")
    parser.add_argument("--queue-files", type=int, default=5000)
    parser.add_argument("--tic-files", type=int, default=5000)
    parser.add_argument("--program-arg", action="append", default=[],
                        help="an argument for the program (repeat for more)")
    parser.add_argument("--second-after-ms", type=float, default=80.0,
                        help="pair mode: when the second run starts after the first")
    parser.add_argument("--second-jitter-ms", type=float, default=20.0,
                        help="pair mode: that moment varies by up to this much either way")
    parser.add_argument("--lead-ms", type=bounds, default="0:60",
                        help="the mailer starts this long (LOW:HIGH) before the first run")
    parser.add_argument("--burst-ms", type=bounds, default="20:100",
                        help="length of a burst of mailer activity (LOW:HIGH)")
    parser.add_argument("--pause-ms", type=bounds, default="100:900",
                        help="length of a pause between bursts (LOW:HIGH)")
    parser.add_argument("--interval-ms", type=bounds, default="2:6",
                        help="within a burst, time from one TIC file to the next (LOW:HIGH)")
    parser.add_argument("--line-ms", type=bounds, default="1:3",
                        help="time from a TIC file to the queue line naming it (LOW:HIGH)")
    parser.add_argument("--late-ms", type=bounds, default="50:250",
                        help="that time for a line that comes late (LOW:HIGH)")
    parser.add_argument("--late-share", type=float, default=0.0,
                        help="share of the lines that come late; a late line for a TIC file "
                             "written before the run started can only be protected by the "
                             "program's --min-age, so without it such a loss is no fault")
    parser.add_argument("--append-share", type=float, default=0.15,
                        help="share of the lines appended to an existing queue file")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds before a run counts as hung")
    options = parser.parse_args(argv)
    options.binary = os.path.abspath(options.binary)
    if not isExecutable(options.binary):
        parser.error(f"{options.binary} is not an executable file")
    options.modes = [m.strip() for m in options.modes.split(",") if m.strip()]
    unknown = [m for m in options.modes if m not in kModes]
    if unknown or not options.modes:
        parser.error(f"modes are {', '.join(kModes)}")
    if options.runs < 1:
        parser.error("--runs must be at least 1")
    return options


def main(argv=None):
    options = parseArguments(argv)
    workRoot = tempfile.mkdtemp(prefix="tiksweep-soak-", dir=options.workdir)
    try:
        soak = Soak(options, options.binary, workRoot)
        print(f"Binary:   {options.binary} {' '.join(options.program_arg)}".rstrip())
        print(f"Workload: {soak.workload.queueCount} queue files, {soak.workload.ticCount} TIC "
              f"files ({len(soak.workload.kept)} named once each, "
              f"{soak.workload.orphanCount} orphans), fresh copy per run")
        print("Mailer:   bursts of " + "-".join(f"{v:g}" for v in options.burst_ms) +
              " ms, pauses of " + "-".join(f"{v:g}" for v in options.pause_ms) +
              " ms; in a burst a TIC file every " + "-".join(f"{v:g}" for v in options.interval_ms)
              + " ms and its queue line " + "-".join(f"{v:g}" for v in options.line_ms) +
              f" ms later ({options.append_share:.0%} appended to an existing queue file" +
              (f"; {options.late_share:.0%} of them " + "-".join(f"{v:g}" for v in options.late_ms)
               + " ms later" if options.late_share else "") + ")")
        print(f"Scratch:  {workRoot}; seed {options.seed}", flush=True)
        totals = {}
        summaries = []
        for mode in options.modes:
            records = []
            for number in range(1, options.runs + 1):
                record = soakRun(soak, mode, number)
                records.append(record)
                print(describe(record), flush=True)
            lost, lines = summarize(mode, records)
            totals[mode] = lost
            summaries += lines
        print()
        for line in summaries:
            print(line)
        print("Total lost: " + ", ".join(f"{mode} {lost}" for mode, lost in totals.items()))
        return 1 if any(totals.values()) else 0
    except BenchmarkError as error:
        print(f"soak: {error}", file=sys.stderr)
        return 2
    finally:
        if options.keep:
            print(f"Scratch directory kept: {workRoot}")
        else:
            shutil.rmtree(workRoot, ignore_errors=True)
