"""soak: repeated runs of the program while a synthetic mailer works in the queue directory,
counting the runs that completed, the old orphans they deleted and the TIC files a queue line
names that a run deleted all the same.

    bench/soak [BINARY] [--runs N] [--rates 1,10,50] [--queue-sizes 50,5000] [--seed S] ...

For each queue size a workload is made (N queue files, N TIC files: half of them kept, each
named by exactly one queue line, so a queue file a run misses leaves its TIC file unprotected;
the other half orphans). Every run gets a copy of its own, and every copy is made before the
first run and left to age past the program's default minimum age (--age), so the runs use the
default settings and the old orphans are theirs to delete.

While a run goes on, the mailer makes changes at a steady rate (each one 0.5 to 1.5 times the
mean interval after the last): a new TIC file and, 0 to 5 ms later, a new queue file naming it
or a line naming it appended to a queue file; an atomic rewrite of a queue file (a new TIC file,
then the file written anew under a temporary name with one more line and renamed over the old
one); a queue file renamed; a queue file the mailer made removed together with the TIC file it
named, as once sent. Every TIC file is written and closed before any line names it.

Modes: "live" runs the program beside the mailer at every rate on every queue size; "pair"
also starts a second run in the same directory about 80 ms after the first (--pair-rate, the
largest queue size).

After the run (the mailer stopped and every line it owed written) a TIC file is lost when a
queue line names it, it existed when the run started or the mailer wrote it before the line
naming it, and it is gone. The soak prints every run and, per mode, queue size and rate, the
runs completed, the old orphans deleted and the TIC files lost; its exit status is 1 when
anything was lost, or when fewer than --need runs of a rate completed or a completed run left
an old orphan."""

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
from .runner import finish, spawn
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
    """Makes changes to one queue directory at a steady rate until stopped.

    Each change is recorded with its monotonic time, so a run can be told which changes fell
    inside it."""

    kKinds = (("new", 35), ("append", 25), ("rewrite", 15), ("rename", 10), ("remove", 15))

    def __init__(self, directory, rng, rate, lineMs):
        super().__init__(daemon=True)
        self.directory, self.rng, self.rate, self.lineMs = directory, rng, rate, lineMs
        self.serial = 1                 # for the names it makes, which all fit a name slot
        self.stopping = threading.Event()
        self.pending = []               # (due, kind, ticName) lines owed
        self.ticWritten = []            # names of the TIC files written
        self.changes = []               # (time, kind)
        self.queueFiles = []
        self.sent = {}                  # queue file the mailer made -> the one TIC it names
        self.error = None

    def run(self):
        try:
            self.work()
        except Exception as error:  # reported by the soak, which must not hang on it
            self.error = error

    def work(self):
        self.queueFiles = sorted(n for n in os.listdir(self.directory) if n.startswith("Q-"))
        kinds = [kind for kind, _ in self.kKinds]
        weights = [weight for _, weight in self.kKinds]
        nextChange = time.monotonic() + self.interval()
        while not self.stopping.is_set():
            now = time.monotonic()
            self.writeDueLines(now)
            if now >= nextChange:
                self.change(self.rng.choices(kinds, weights)[0], now)
                nextChange = now + self.interval()
            wake = min([nextChange] + [due for due, _, _ in self.pending])
            time.sleep(min(max(wake - time.monotonic(), 0), 0.001))
        # What the mailer owes is written after the run, so that the check after it sees every
        # line that names a TIC file the mailer wrote.
        self.writeDueLines(float("inf"))

    def interval(self):
        return self.rng.uniform(0.5, 1.5) / self.rate

    def fresh(self, prefix, digits):
        name = f"{prefix}{self.serial:0{digits}d}"
        self.serial += 1
        return name

    def change(self, kind, now):
        if kind in ("new", "append", "rewrite"):
            tic = self.fresh("M", 7) + ".TIC"
            self.writeFile(tic, f"Area FIDO-FILES\r\nFile {tic}\r\n".encode())
            self.ticWritten.append(tic)
            delay = 0 if kind == "rewrite" else self.rng.uniform(*self.lineMs) / 1000.0
            self.pending.append((now + delay, kind, tic))
            return
        if kind == "rename" and self.queueFiles:
            old = self.rng.choice(self.queueFiles)
            new = self.fresh("Q-R", 5) + ".OUT"
            os.rename(self.path(old), self.path(new))
            self.queueFiles[self.queueFiles.index(old)] = new
            if old in self.sent:
                self.sent[new] = self.sent.pop(old)
        elif kind == "remove" and self.sent:
            queueFile = self.rng.choice(sorted(self.sent))
            for name in (queueFile, self.sent.pop(queueFile)):
                os.remove(self.path(name))
            self.queueFiles.remove(queueFile)
        else:
            return
        self.changes.append((time.monotonic(), kind))

    def writeDueLines(self, now):
        due = sorted(item for item in self.pending if item[0] <= now)
        self.pending = [item for item in self.pending if item[0] > now]
        for _, kind, tic in due:
            line = f"FILE {tic}\r\n".encode()
            if kind == "new" or not self.queueFiles:
                target = self.fresh("Q-N", 5) + ".OUT"
                self.writeFile(target, b";Q mailer\r\nADDR 2:250/9\r\n" + line)
                self.queueFiles.append(target)
                self.sent[target] = tic
            else:
                target = self.rng.choice(self.queueFiles)
                self.sent.pop(target, None)  # it names more than one TIC file now
                if kind == "append":
                    with open(self.path(target), "ab") as out:
                        out.write(line)
                else:
                    with open(self.path(target), "rb") as source:
                        data = source.read()
                    temporary = self.fresh("RW", 6) + ".TMP"
                    self.writeFile(temporary, data + line)
                    os.rename(self.path(temporary), self.path(target))
            self.changes.append((time.monotonic(), kind))

    def path(self, name):
        return os.path.join(self.directory, name)

    def writeFile(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data)

    def stop(self):
        self.stopping.set()
        self.join()
        if self.error is not None:
            raise BenchmarkError(f"the mailer failed: {self.error!r}")


# ---------------------------------------------------------------------------------------------
# One run


class RunRecord:
    def __init__(self, setting, number):
        self.setting, self.number = setting, number
        self.programs = []              # (label, status, outcome, deleted, offsetMs)
        self.lost = []
        self.orphansLeft = 0
        self.changes = 0
        self.changesWhileRunning = 0

    @property
    def completed(self):
        return self.programs[0][1] == 0


class Setting:
    """One mode, queue size and rate, with the copies its runs are made on."""

    def __init__(self, mode, workload, rate):
        self.mode, self.workload, self.rate = mode, workload, rate
        self.copies = []

    def __str__(self):
        return f"{self.mode}, {self.workload.queueCount} queue files, {self.rate:g} changes/s"


def soakRun(soak, setting, number, directory):
    """One run of setting on the aged copy in directory; gives its RunRecord."""
    options = soak.options
    # A generator of its own: draws shared with this thread would interleave differently from
    # one soak to the next, and the seed would not give the same mailer again.
    mailer = Mailer(directory, random.Random(soak.rng.random()), setting.rate, options.line_ms)
    env = dict(os.environ, LC_ALL="C")
    argv = [soak.binary] + options.program_arg
    mailer.start()
    time.sleep(soak.rng.uniform(0, 0.06))
    started = time.monotonic()
    processes = [("first", spawn(argv, directory, env, stdoutPath=directory + ".first"), 0.0)]
    if setting.mode == "pair":
        delay = soak.rng.uniform(0.06, 0.1)
        time.sleep(max(started + delay - time.monotonic(), 0))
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

    record = RunRecord(setting, number)
    for label, result, offset in results:
        _, deleted, last = reportOf(directory + "." + label)
        outcome = outcomeOf(result.status, last, f"{directory}.{label}.stderr")
        record.programs.append((label, result.status, outcome, deleted, offset))
    present = set(os.listdir(directory))
    # Every TIC file the mailer wrote came before the line naming it.
    eligible = setting.workload.initialTics | set(mailer.ticWritten)
    record.lost = sorted(name for name in namedTicFiles(directory) & eligible
                         if name not in present)
    record.orphansLeft = len(setting.workload.orphans & present)
    record.changes = len(mailer.changes)
    record.changesWhileRunning = sum(1 for at, _ in mailer.changes if started <= at <= ended)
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
    for label, status, outcome, deleted, offsetMs in record.programs:
        parts.append(f"{label}{f' (+{offsetMs:.0f} ms)' if offsetMs else ''}: status {status} "
                     f"{outcome}, deleted {deleted if deleted is not None else '-'}")
    lost = "lost 0"
    if record.lost:
        ours = sum(1 for name in record.lost if name.startswith("M"))
        lost = (f"LOST {len(record.lost)} ({len(record.lost) - ours} of the workload, {ours} of "
                "the mailer: " + ", ".join(record.lost[:3]) +
                (", ..." if len(record.lost) > 3 else "") + ")")
    return (f"{record.setting} #{record.number:<3d} " + "; ".join(parts) + f"; {lost}; old "
            f"orphans left {record.orphansLeft}; {record.changes} changes, "
            f"{record.changesWhileRunning} while running")


def summarize(setting, records, need):
    """The summary lines of one setting, and whether it holds to the targets."""
    lost = sum(len(r.lost) for r in records)
    completed = [r for r in records if r.completed]
    stops = {}
    for record in records:
        if not record.completed:
            stops[record.programs[0][2]] = stops.get(record.programs[0][2], 0) + 1
    orphans = setting.workload.orphanCount
    swept = sum(1 for r in completed if r.orphansLeft == 0)
    line = (f"{setting}: {len(completed)} of {len(records)} runs completed"
            + (" (" + ", ".join(f"{why} {n}" for why, n in sorted(stops.items())) + ")"
               if stops else "")
            + f"; all {orphans} old orphans deleted in {swept} of {len(completed)}; "
            f"{lost} lost")
    lines = [line]
    for label in ("second",):
        outcomes = {}
        for record in records:
            for program in record.programs:
                if program[0] == label:
                    outcomes[program[2]] = outcomes.get(program[2], 0) + 1
        if outcomes:
            lines.append(f"  {label} runs: " + ", ".join(
                f"{why} {count}" for why, count in sorted(outcomes.items(), key=lambda i: -i[1])))
    held = lost == 0 and len(completed) >= need and swept == len(completed)
    return lost, held, lines


# ---------------------------------------------------------------------------------------------


class Soak:
    def __init__(self, options, binary, workRoot):
        self.options = options
        self.binary = binary
        self.workRoot = workRoot
        self.rng = random.Random(options.seed)
        self.settings = []
        workloads = {}
        for size in options.queue_sizes:
            workload = Workload.make(os.path.join(workRoot, f"workload-{size}"), size, size,
                                     nameOnce=True)
            workload.initialTics = set(os.listdir(workload.template)) - workload.queueNames
            workloads[size] = workload
        if "live" in options.modes:
            for size in options.queue_sizes:
                for rate in options.rates:
                    self.settings.append(Setting("live", workloads[size], rate))
        if "pair" in options.modes:
            self.settings.append(Setting("pair", workloads[max(options.queue_sizes)],
                                         options.pair_rate))

    def makeCopies(self):
        """Every run's copy, made before any run and then left to age: a run with the default
        minimum age sees the old orphans as old."""
        for index, setting in enumerate(self.settings):
            for number in range(1, self.options.runs + 1):
                directory = os.path.join(self.workRoot, f"{index:02d}-{setting.mode}-{number:03d}")
                setting.workload.copyTo(directory)
                setting.copies.append(directory)
        ready = time.time() + self.options.age
        print(f"Copies:   {sum(len(s.copies) for s in self.settings)} made; aging "
              f"{self.options.age:g} s", flush=True)
        time.sleep(max(ready - time.time(), 0))


def numbers(text, kind=float):
    return [kind(value) for value in text.split(",") if value.strip()]


def bounds(text):
    low, _, high = text.partition(":")
    return (float(low), float(high or low))


def parseArguments(argv):
    parser = argparse.ArgumentParser(prog="soak", description=__doc__.splitlines()[0],
                                     formatter_class=argparse.ArgumentDefaultsHelpFormatter)
    parser.add_argument("binary", nargs="?", default=defaultBinary(),
                        help="the program under test")
    parser.add_argument("--runs", type=int, default=20, help="runs per mode, size and rate")
    parser.add_argument("--modes", default=",".join(kModes),
                        help="comma-separated: live (a mailer), pair (and a second run)")
    parser.add_argument("--rates", type=numbers, default="1,10,50",
                        help="the mailer's changes a second, comma-separated")
    parser.add_argument("--queue-sizes", type=lambda t: numbers(t, int), default="50,5000",
                        help="queue files (and TIC files) of the workloads, comma-separated")
    parser.add_argument("--pair-rate", type=float, default=10.0,
                        help="pair mode: the mailer's rate, on the largest queue size")
    parser.add_argument("--line-ms", type=bounds, default="0:5",
                        help="time from a TIC file to the queue line naming it (LOW:HIGH)")
    parser.add_argument("--age", type=float, default=61.0,
                        help="seconds the copies age before the first run (past the program's "
                             "default minimum age of 60 s)")
    parser.add_argument("--need", type=int,
                        help="runs of every mode, size and rate that must complete (default: "
                             "95 %% of --runs, 19 of 20)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the mailer's timing")
    parser.add_argument("--workdir", help="where the scratch directory goes (default $TMPDIR)")
    parser.add_argument("--keep", action="store_true", help="keep every run's directory")
    parser.add_argument("--program-arg", action="append", default=[],
                        help="an argument for the program (repeat for more)")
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
    if options.runs < 1 or not options.rates or not options.queue_sizes:
        parser.error("--runs, --rates and --queue-sizes need at least one")
    if any(rate <= 0 for rate in options.rates + [options.pair_rate]):
        parser.error("rates must be above 0")
    if options.need is None:
        options.need = (options.runs * 95 + 99) // 100
    return options


def main(argv=None):
    options = parseArguments(argv)
    workRoot = tempfile.mkdtemp(prefix="tiksweep-soak-", dir=options.workdir)
    try:
        soak = Soak(options, options.binary, workRoot)
        print(f"Binary:   {options.binary} {' '.join(options.program_arg)}".rstrip())
        print(f"Mailer:   steady rates, lines {options.line_ms[0]:g}-{options.line_ms[1]:g} ms "
              f"after their TIC files; scratch {workRoot}; seed {options.seed}", flush=True)
        soak.makeCopies()
        totals = {}
        summaries = []
        held = True
        for setting in soak.settings:
            records = []
            for number, directory in enumerate(setting.copies, start=1):
                record = soakRun(soak, setting, number, directory)
                records.append(record)
                print(describe(record), flush=True)
            lost, settingHeld, lines = summarize(setting, records, options.need)
            totals[str(setting)] = lost
            held = held and settingHeld
            summaries += lines
        print()
        for line in summaries:
            print(line)
        print(f"Total lost: {sum(totals.values())}; "
              f"targets ({options.need} of {options.runs} completed, old orphans deleted, "
              f"0 lost): {'held' if held else 'MISSED'}")
        return 0 if held else 1
    except BenchmarkError as error:
        print(f"soak: {error}", file=sys.stderr)
        return 2
    finally:
        if options.keep:
            print(f"Scratch directory kept: {workRoot}")
        else:
            shutil.rmtree(workRoot, ignore_errors=True)
