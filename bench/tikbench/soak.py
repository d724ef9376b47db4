"""soak: the program run again and again beside a synthetic mailer (and beside a second run of
itself), counting the runs that completed, the old orphans they deleted and the TIC files a
queue line names that a run deleted all the same; see bench/README.md.

Which TIC files the queue names is known from what wrote its lines: the workload's kept.txt and
every line the mailer wrote, less the TIC files it removed with their queue files. A named TIC
file that is gone once the mailer has stopped (every line it owed written) is lost. With
--move-to, each run moves what it would delete into a holding directory of its own, and every
TIC file that was there or that the mailer wrote, and that the mailer did not remove, must then
be exactly once in the queue directory or the holding directory, with its own bytes. The exit
status is 0 when the targets held at every setting, 1 when not, 2 when the soak failed."""

import argparse
import collections
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from .common import BenchmarkError, defaultBinary, printTable, requireExecutable
from .runner import finish, spawn
from .workload import Workload, readReport


def outcomeOf(status, stdoutPath):
    """"normal end", or why the run stopped: the message of its error report (the last line of
    its report), or else the last line of its standard error."""
    lines, _ = readReport(stdoutPath)
    last = next((line.strip() for line in reversed(lines) if line.strip()), "")
    if status == 0:
        return "normal end"
    if " in module " in last:
        return last.split(" in module ")[0]
    try:
        with open(stdoutPath + ".stderr", errors="replace") as source:
            return [line.strip() for line in source if line.strip()][-1]
    except (OSError, IndexError):
        return f"status {status}"


class Mailer(threading.Thread):
    """Makes changes to one queue directory at a steady rate until stopped, and keeps count of
    the TIC files its lines name. A TIC file is always written and closed before any line names
    it; the line follows 0 to 5 ms later (lineMs).

    Two changes name nothing new and take nothing away, so what is named stays kept.txt: the
    in-place rewrite of a queue file naming a kept TIC file (cut to nothing, then its own bytes
    again a line a write, pauseMs after each), and the busy mark (Q-X.OUT renamed to Q-X.BSY,
    and back busyMs later; both names are queue files). Neither starts on a file another one is
    still at, which would leave its bytes or its name other than they were."""

    kKinds = {"new": 35, "append": 25, "rewrite": 15, "rename": 10, "remove": 15}
    # The mix of changes each mode's mailer draws from.
    kModeKinds = {"live": kKinds, "pair": kKinds, "in-place": {"in-place": 1}, "busy": {"busy": 1}}

    def __init__(self, directory, workload, rng, rate, lineMs, kinds=kKinds, pauseMs=1.0,
                 busyMs=(0.0, 5.0)):
        super().__init__(daemon=True)
        self.directory, self.rng, self.rate, self.lineMs = directory, rng, rate, lineMs
        self.kinds, self.pauseMs, self.busyMs = kinds, pauseMs, busyMs
        self.named = set(workload.kept)  # TIC files some queue line names
        self.tics = {}                 # TIC files it wrote and did not remove -> their bytes
        # A change to a queue file that names nothing there could lose nothing.
        self.namingQueueFiles = sorted(q for q, tic in workload.lines if tic in workload.kept)
        self.inPlace = {}              # queue file being rewritten -> [open file, lines left, due]
        self.busy = {}                 # queue file renamed to its busy name -> when it comes back
        self.lostBeforeRemoval = []    # named TIC files already gone when their queue file went
        self.serial = 1                # for the names it makes, which all fit a name slot
        self.stopping = threading.Event()
        self.pending = []              # (due, kind, tic): lines owed
        self.changes = []              # times of the changes made
        self.queueFiles = sorted(workload.queueNames)
        self.sent = {}                 # a queue file it made that names one TIC file -> that file
        self.error = None

    def run(self):
        try:
            nextChange = time.monotonic() + self.interval()
            while not self.stopping.is_set():
                now = time.monotonic()
                self.writeDueLines(now)
                self.finishDue(now)
                if now >= nextChange:
                    self.change(self.rng.choices(list(self.kinds), self.kinds.values())[0], now)
                    nextChange = now + self.interval()
                wake = min([nextChange] + [due for due, _, _ in self.pending] +
                           [due for _, _, due in self.inPlace.values()] + list(self.busy.values()))
                time.sleep(min(max(wake - time.monotonic(), 0), 0.001))
            # What it owes is written after the run, so the count of what is named is whole.
            self.writeDueLines(float("inf"))
            self.finishDue(float("inf"))
        except Exception as error:  # reported by the soak, which must not hang on it
            self.error = error

    def interval(self):
        return self.rng.uniform(0.5, 1.5) / self.rate

    def fresh(self, prefix, digits):
        self.serial += 1
        return f"{prefix}{self.serial - 1:0{digits}d}"

    def change(self, kind, now):
        if kind in ("in-place", "busy"):
            free = [q for q in self.namingQueueFiles
                    if q not in self.inPlace and q not in self.busy]
            if not free:
                return
            queueFile = self.rng.choice(free)
            if kind == "in-place":
                with open(self.path(queueFile), "rb") as source:
                    lines = source.read().splitlines(keepends=True)
                out = os.fdopen(os.open(self.path(queueFile), os.O_WRONLY | os.O_TRUNC), "wb")
                self.inPlace[queueFile] = [out, lines, now]
                self.finishDue(now)  # the first line follows the cut at once
            else:
                os.rename(self.path(queueFile), self.path(self.busyName(queueFile)))
                self.busy[queueFile] = now + self.rng.uniform(*self.busyMs) / 1000.0
            self.changes.append(time.monotonic())
            return
        if kind in ("new", "append", "rewrite"):
            tic = self.fresh("M", 7) + ".TIC"
            self.tics[tic] = f"Area FIDO-FILES\r\nFile {tic}\r\n".encode()
            self.writeFile(tic, self.tics[tic])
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
        elif kind == "remove" and self.sent:  # as once sent: the queue file and its TIC file
            queueFile = self.rng.choice(sorted(self.sent))
            tic = self.sent.pop(queueFile)
            os.remove(self.path(queueFile))
            self.queueFiles.remove(queueFile)
            self.named.discard(tic)
            try:
                os.remove(self.path(tic))
                del self.tics[tic]
            except FileNotFoundError:
                self.lostBeforeRemoval.append(tic)
        else:
            return
        self.changes.append(time.monotonic())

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
                else:  # written anew under a temporary name and renamed over the old one
                    with open(self.path(target), "rb") as source:
                        data = source.read()
                    temporary = self.fresh("RW", 6) + ".TMP"
                    self.writeFile(temporary, data + line)
                    os.rename(self.path(temporary), self.path(target))
            self.named.add(tic)
            self.changes.append(time.monotonic())

    def finishDue(self, now):
        """Write the next line of every in-place rewrite that is due, closing a file whose last
        line is written, and give back the name of every busy file that is due."""
        for queueFile, work in list(self.inPlace.items()):
            out, lines, due = work
            while due <= now and lines:
                out.write(lines.pop(0))
                out.flush()  # one write(2) a line, as a mailer writing line by line makes
                due = work[2] = time.monotonic() + self.pauseMs / 1000.0
            if not lines:
                out.close()
                del self.inPlace[queueFile]
        for queueFile, due in list(self.busy.items()):
            if due <= now:
                os.rename(self.path(self.busyName(queueFile)), self.path(queueFile))
                del self.busy[queueFile]

    @staticmethod
    def busyName(queueFile):
        return os.path.splitext(queueFile)[0] + ".BSY"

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


class Setting:
    """One file system, mode, queue size and rate: its records (outcome of the first run, of the
    second or None, lost, old orphans left and, with --move-to, the run's Account)."""

    def __init__(self, fileSystem, mode, workload, rate):
        self.fileSystem, self.mode, self.workload, self.rate = fileSystem, mode, workload, rate
        self.records = []
        self.tics = None

    def __str__(self):
        return (f"{self.mode}, {len(self.workload.queueNames)} queue files, {self.rate:g} "
                f"changes/s, {self.fileSystem}")

    def startTics(self):
        """The TIC files of every copy at its start -> their bytes, as the workload wrote them."""
        if self.tics is None:
            self.tics = {}
            for name in self.workload.kept | self.workload.orphans:
                with open(os.path.join(self.workload.template, name), "rb") as source:
                    self.tics[name] = source.read()
        return self.tics


# moved: TIC files found in the holding directory; doubled: those found more than once, in both
# places or twice held; vanished: those found nowhere; strays: whatever else the holding
# directory holds, as paths within it.
Account = collections.namedtuple("Account", "moved doubled vanished strays")

kHeldName = re.compile(r"^(.+\.TIC)(?:\.[1-9][0-9]*)?$")  # NAME, or NAME.N for a taken name


def contentsOf(path):
    """The bytes of the regular file at path, or None: a link or a directory is no TIC file."""
    try:
        if os.path.islink(path):
            return None
        with open(path, "rb") as source:
            return source.read()
    except OSError:
        return None


def accountFor(tics, queueDirectory, holding, dates):
    """Where each TIC file of tics (name -> bytes) is once the run and the mailer are done: in
    queueDirectory under its name, or in holding/DATE/ for a DATE of dates (the local dates the
    runs may have started on) under its name or NAME.N; found only with its own bytes, so that a
    file cut, mixed up or half copied counts as vanished and what holds it as a stray."""
    found = collections.Counter(name for name, data in tics.items()
                                if contentsOf(os.path.join(queueDirectory, name)) == data)
    held, strays = set(), []
    for day in sorted(os.listdir(holding)):
        if day not in dates or os.path.islink(os.path.join(holding, day)) or \
                not os.path.isdir(os.path.join(holding, day)):
            strays.append(day)
            continue
        for entry in sorted(os.listdir(os.path.join(holding, day))):
            match = kHeldName.match(entry)
            name = match.group(1) if match else None
            if name in tics and contentsOf(os.path.join(holding, day, entry)) == tics[name]:
                found[name] += 1
                held.add(name)
            else:
                strays.append(f"{day}/{entry}")
    return Account(len(held), sorted(name for name, count in found.items() if count > 1),
                   sorted(name for name in tics if not found[name]), strays)


def fileSystemOf(directory):
    """"tmpfs /dev/shm": the type of the file system directory is on, and directory."""
    path, best, kind = os.path.realpath(directory), "", "?"
    try:
        with open("/proc/self/mounts") as mounts:
            for line in mounts:
                fields = line.split()
                # A mount point with a space in it is written with \040.
                point = fields[1].replace("\\040", " ")
                if (path == point or path.startswith(point.rstrip("/") + "/")) and \
                        len(point) >= len(best):
                    best, kind = point, fields[2]
    except OSError:
        pass
    return f"{kind} {directory}"


def soakRun(options, rng, setting, number, directory):
    """One run of setting on the aged copy in directory; prints it and records it."""
    # A generator of its own, so that the seed gives the same mailer whatever the timing.
    mailer = Mailer(directory, setting.workload, random.Random(rng.random()), setting.rate,
                    options.line_ms, Mailer.kModeKinds[setting.mode], options.pause_ms,
                    options.busy_ms)
    argv = [options.binary] + options.program_arg
    holding, dates = None, set()
    if options.move_to:
        # Beside the copy, so on its file system; both runs of a pair share it, as they would
        # share one configuration.
        holding = f"{directory}.held"
        os.mkdir(holding)
        argv.append(f"--move-to={holding}")
    env = dict(os.environ, LC_ALL="C")
    mailer.start()
    time.sleep(rng.uniform(0, 0.06))
    started = time.monotonic()
    dates.add(time.strftime("%Y-%m-%d"))
    labels = ["first"] + (["second"] if setting.mode == "pair" else [])
    processes = [spawn(argv, directory, env, stdoutPath=f"{directory}.first")]
    if setting.mode == "pair":
        time.sleep(max(started + rng.uniform(0.06, 0.1) - time.monotonic(), 0))
        processes.append(spawn(argv, directory, env, stdoutPath=f"{directory}.second"))
    try:
        statuses = [finish(process, options.timeout).status for process in processes]
    finally:
        ended = time.monotonic()
        dates.add(time.strftime("%Y-%m-%d"))
        mailer.stop()
    present = set(os.listdir(directory))
    # A named TIC file moved away is as lost to the mailer as one deleted.
    lost = sorted(mailer.named - present) + mailer.lostBeforeRemoval
    orphansLeft = len(setting.workload.orphans & present)
    outcomes = [outcomeOf(status, f"{directory}.{label}")
                for status, label in zip(statuses, labels)]
    verb, total = ("moved", "Number Moved") if holding else ("deleted", "Number Deleted")
    deleted = [readReport(f"{directory}.{label}")[1].get(total) for label in labels]
    record = (outcomes[0], outcomes[1] if len(outcomes) > 1 else None, lost, orphansLeft)
    accounting = ""
    if holding:
        account = accountFor(dict(setting.startTics(), **mailer.tics), directory, holding, dates)
        record += (account,)
        accounting = f"; moved {account.moved}" + "".join(
            f", {what.upper()} {len(names)} ({', '.join(names[:3])})" if names
            else f", {what} 0" for what, names in [("doubled", account.doubled),
                                                    ("vanished", account.vanished),
                                                    ("strays", account.strays)])
    setting.records.append(record)
    print(f"{setting} #{number:<3d} " + "; ".join(
        f"{label}: status {status} {outcome}, {verb} {'-' if count is None else count}"
        for label, status, outcome, count in zip(labels, statuses, outcomes, deleted)) +
        (f"; LOST {len(lost)} ({', '.join(lost[:3])})" if lost else "; lost 0") + accounting +
        f"; old orphans left {orphansLeft}; {len(mailer.changes)} changes, "
        f"{sum(1 for at in mailer.changes if started <= at <= ended)} while running", flush=True)
    if not options.keep:
        shutil.rmtree(directory, ignore_errors=True)
        if holding:
            shutil.rmtree(holding, ignore_errors=True)


def summarize(setting, need, moveTo=False):
    """The faults of one setting (the lost and, with moveTo, the doubled, vanished and strays),
    its summary row, its lines of why runs stopped, and whether it held to the targets: no TIC
    file lost and every old orphan deleted in every completed run, and in live and pair modes at
    least need runs completed (a mailer that rewrites or marks busy the files a run reads may
    stop it as often as it likes, as long as it loses nothing); with moveTo, also none doubled,
    none vanished and nothing else held."""
    completed = [r for r in setting.records if r[0] == "normal end"]
    lost = sum(len(r[2]) for r in setting.records)
    swept = sum(1 for r in completed if r[3] == 0)
    orphans = len(setting.workload.orphans)
    faults = [lost] + ([sum(len(getattr(r[4], field)) for r in setting.records)
                        for field in ("doubled", "vanished", "strays")] if moveTo else [])

    def tally(outcomes):
        return ", ".join(f"{why} {n}" for why, n in collections.Counter(outcomes).most_common())

    row = [setting.mode, len(setting.workload.queueNames), f"{setting.rate:g}",
           setting.fileSystem, len(setting.records), len(completed),
           sum(1 for r in setting.records if r[2]), lost] + \
        ([sum(r[4].moved for r in setting.records)] + faults[1:] if moveTo else []) + \
        [sum(orphans - r[3] for r in setting.records), swept]
    stops = tally(r[0] for r in setting.records if r[0] != "normal end")
    lines = [f"  {setting}: stopped {stops}"] if stops else []
    if setting.mode == "pair":
        lines.append(f"  {setting}: second runs {tally(r[1] for r in setting.records)}")
    enough = len(completed) >= need or setting.mode not in ("live", "pair")
    return faults, not any(faults) and enough and swept == len(completed), row, lines


kSummaryHeaders = ["mode", "queue files", "changes/s", "file system", "runs", "completed",
                   "runs losing", "lost", "old orphans deleted", "runs deleting all"]
kMoveToHeaders = kSummaryHeaders[:8] + ["moved", "doubled", "vanished", "strays",
                                        "old orphans moved", "runs moving all"]


def parseArguments(argv):
    def numbers(text, kind=float):
        return [kind(value) for value in text.replace(":", ",").split(",") if value.strip()]

    parser = argparse.ArgumentParser(prog="soak", description="Run the program again and again "
                                     "beside a synthetic mailer; see bench/README.md.",
                                     formatter_class=argparse.ArgumentDefaultsHelpFormatter)
    add = parser.add_argument
    add("binary", nargs="?", default=defaultBinary(), help="the program under test")
    add("--runs", type=int, default=20, help="runs per setting")
    add("--modes", default="live,pair", help="live (a mailer), pair (and a second run), "
        "in-place (a mailer rewriting queue files in place), busy (a mailer renaming queue "
        "files to .BSY and back)")
    add("--rates", type=numbers, default="1,10,50", help="the mailer's changes a second")
    add("--queue-sizes", type=lambda t: numbers(t, int), default="50,5000",
        help="queue files (and TIC files) of the workloads")
    add("--pair-rate", type=float, default=10.0, help="pair mode's rate, on the largest size")
    add("--line-ms", type=numbers, default="0:5",
        help="LOW:HIGH ms from a TIC file to the line naming it")
    add("--pause-ms", type=float, default=1.0,
        help="ms after each line of an in-place rewrite")
    add("--busy-ms", type=numbers, default="0:5",
        help="LOW:HIGH ms a queue file keeps its busy name")
    add("--age", type=float, default=61.0,
        help="seconds the copies age, past the program's default minimum age")
    add("--need", type=int, help="runs of a setting that must complete (default 95 %% of them)")
    add("--seed", type=int, default=1, help="seed of the mailer's timing")
    add("--workdir", action="append",
        help="where a scratch directory goes (default $TMPDIR); once per file system to soak")
    add("--batch", type=int, default=100,
        help="copies made and aged at a time (each the workload's size on the file system)")
    add("--keep", action="store_true", help="keep every run's directory")
    add("--move-to", action="store_true", help="give each run a holding directory of its own "
        "beside its copy, pass it --move-to=THAT, and account for every TIC file afterwards")
    add("--program-arg", action="append", default=[], help="an argument for the program")
    add("--timeout", type=float, default=60.0, help="seconds before a run counts as hung")
    options = parser.parse_args(argv)
    options.binary = requireExecutable(parser, options.binary)
    options.modes = [m.strip() for m in options.modes.split(",") if m.strip()]
    if not options.modes or set(options.modes) - set(Mailer.kModeKinds):
        parser.error("modes are " + ", ".join(Mailer.kModeKinds))
    if options.runs < 1 or not options.rates or not options.queue_sizes or \
            min(options.rates + [options.pair_rate]) <= 0 or \
            len(options.line_ms) not in (1, 2) or len(options.busy_ms) not in (1, 2):
        parser.error("--runs, --rates (above 0) and --queue-sizes need at least one value, "
                     "--line-ms and --busy-ms one or two")
    options.line_ms = (options.line_ms[0], options.line_ms[-1])
    options.busy_ms = (options.busy_ms[0], options.busy_ms[-1])
    options.workdir = options.workdir or [None]
    if options.batch < 1:
        parser.error("--batch must be at least 1")
    options.need = options.need or (options.runs * 95 + 99) // 100
    return options


def makeCopies(batch, age):
    """Copy the workload of each (setting, directory) in batch; gives when they are old enough."""
    for setting, directory in batch:
        setting.workload.copyTo(directory)
    # On a disk, the copies' write-back lands in the aging rather than in the runs.
    for root in sorted({os.path.dirname(directory) for _, directory in batch}):
        subprocess.run(["sync", "-f", root], check=False)
    return time.monotonic() + age


def main(argv=None):
    options = parseArguments(argv)
    workRoots, settings = [], []
    summaries, totals, held, failure = [], [0, 0, 0, 0], True, None
    try:
        for workdir in options.workdir:
            workRoots.append(tempfile.mkdtemp(prefix="tiksweep-soak-", dir=workdir))
            fileSystem = fileSystemOf(workdir or os.path.dirname(workRoots[-1]))
            workloads = {size: Workload.make(os.path.join(workRoots[-1], f"workload-{size}"),
                                             size, size, nameOnce=True)
                         for size in options.queue_sizes}
            settings += [Setting(fileSystem, mode, workloads[size], rate)
                         for mode in ("live", "in-place", "busy") if mode in options.modes
                         for size in options.queue_sizes for rate in options.rates]
            if "pair" in options.modes:
                settings.append(Setting(fileSystem, "pair", workloads[max(options.queue_sizes)],
                                        options.pair_rate))
        print(f"Binary:   {options.binary} {' '.join(options.program_arg)}".rstrip() +
              (" --move-to=RUN.held (a holding directory beside each run's copy)"
               if options.move_to else ""))
        print(f"Mailer:   steady rates, lines {options.line_ms[0]:g}-{options.line_ms[1]:g} ms "
              f"after their TIC files; in-place lines {options.pause_ms:g} ms apart; busy "
              f"{options.busy_ms[0]:g}-{options.busy_ms[1]:g} ms; scratch "
              f"{', '.join(workRoots)}; seed {options.seed}", flush=True)
        rng = random.Random(options.seed)
        runs = []
        for index, setting in enumerate(settings):
            root = os.path.dirname(setting.workload.root)
            runs += [(setting, os.path.join(root, f"{index:02d}-{setting.mode}-{number:05d}"))
                     for number in range(1, options.runs + 1)]
        batches = [runs[i:i + options.batch] for i in range(0, len(runs), options.batch)]
        # A run with the default minimum age must see the old orphans as old, and every copy
        # of a long soak would not fit: the next batch is copied, and ages, while this one
        # runs, never during a run.
        ready = makeCopies(batches[0], options.age)
        for number, batch in enumerate(batches, start=1):
            print(f"Copies:   batch {number} of {len(batches)}, {len(batch)} copies; aging "
                  f"{options.age:g} s", flush=True)
            nextReady = makeCopies(batches[number], options.age) if number < len(batches) \
                else None
            time.sleep(max(ready - time.monotonic(), 0))
            for setting, directory in batch:
                soakRun(options, rng, setting, len(setting.records) + 1, directory)
            ready = nextReady
    except BenchmarkError as error:
        failure = error
    finally:
        rows = []
        for setting in settings:
            if setting.records:
                faults, settingHeld, row, lines = summarize(setting, options.need,
                                                            options.move_to)
                totals = [total + fault for total, fault in zip(totals, faults + [0, 0, 0])]
                held = held and settingHeld
                rows.append(row)
                summaries += lines
        if rows:
            print()
            printTable(rows, kMoveToHeaders if options.move_to else kSummaryHeaders)
            print("\n".join(summaries))
        for workRoot in workRoots:
            if options.keep:
                print(f"Scratch directory kept: {workRoot}")
            else:
                shutil.rmtree(workRoot, ignore_errors=True)
    if failure is not None:
        print(f"soak: {failure}", file=sys.stderr)
        return 2
    if options.move_to:
        print(f"Total lost: {totals[0]}, doubled {totals[1]}, vanished {totals[2]}, strays "
              f"{totals[3]}; targets (0 lost, 0 doubled, 0 vanished, nothing else held, old "
              f"orphans moved, in live and pair {options.need} of {options.runs} completed): "
              f"{'held' if held else 'MISSED'}")
    else:
        print(f"Total lost: {totals[0]}; targets (0 lost, old orphans deleted, in live and pair "
              f"{options.need} of {options.runs} completed): {'held' if held else 'MISSED'}")
    return 0 if held else 1
