"""What the soak knows without reading a queue: which TIC files the mailer's lines name, how a
run ended and, with --move-to, where every TIC file went. A name it forgot would hide a loss; a
stop taken for a normal end would let "0 lost" come from runs that never swept; a file counted
where it is not would hide one doubled or vanished."""

import contextlib
import io
import os
import random
import shutil
import sys
import tempfile
import time
import types
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from tikbench import soak  # noqa: E402


def scratch(test):
    directory = tempfile.mkdtemp(prefix="tikbench-test-")
    test.addCleanup(shutil.rmtree, directory)
    return directory


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)
    return path


class FirstChoice:
    """A mailer's chance that always takes the first queue file and the shortest delay."""

    def choice(self, items):
        return items[0]

    def uniform(self, low, high):
        return low


class MailerTest(unittest.TestCase):
    def testWhatItsLinesNameAfterEveryKindOfChange(self):
        directory = scratch(self)
        write(os.path.join(directory, "Q-1.OUT"), b"FILE T1.TIC\r\n")
        write(os.path.join(directory, "T1.TIC"), b"")
        workload = types.SimpleNamespace(kept={"T1.TIC"}, queueNames={"Q-1.OUT"},
                                         lines=[("Q-1.OUT", "T1.TIC")])
        mailer = soak.Mailer(directory, workload, FirstChoice(), rate=1, lineMs=(0, 5))
        # new: M1 named by Q-N2; append: M3 to Q-1; rename: Q-1 to Q-R4; remove: Q-N2 and M1;
        # rewrite: M5 into Q-R4 through RW6; new: M7 named by Q-N8.
        for kind in ("new", "append", "rename", "remove", "rewrite", "new"):
            mailer.change(kind, now=0.0)
            mailer.writeDueLines(float("inf"))
        os.remove(os.path.join(directory, "M0000007.TIC"))  # as a run that lost it would
        mailer.change("remove", now=0.0)
        self.assertEqual(sorted(os.listdir(directory)),
                         ["M0000003.TIC", "M0000005.TIC", "Q-R00004.OUT", "T1.TIC"])
        with open(os.path.join(directory, "Q-R00004.OUT"), "rb") as source:
            self.assertEqual(source.read(),
                             b"FILE T1.TIC\r\nFILE M0000003.TIC\r\nFILE M0000005.TIC\r\n")
        self.assertEqual(mailer.named, {"T1.TIC", "M0000003.TIC", "M0000005.TIC"})
        self.assertEqual(mailer.lostBeforeRemoval, ["M0000007.TIC"])
        # What it must find again: M1 it removed itself, M7 the "run" took.
        self.assertEqual(sorted(mailer.tics), ["M0000003.TIC", "M0000005.TIC", "M0000007.TIC"])
        with open(os.path.join(directory, "M0000005.TIC"), "rb") as source:
            self.assertEqual(source.read(), mailer.tics["M0000005.TIC"])
        self.assertEqual(len(mailer.changes), 7)  # four lines, a rename, two removals


class ChangesThatNameNothingNewTest(unittest.TestCase):
    """An in-place rewrite or a busy mark leaves every queue file as it was and what is named
    as kept.txt says; a mailer that left a file cut short or under its busy name would make a
    correct run look as if it had lost a TIC file, and one that counted a name as gone would
    hide a loss."""

    kQueueFiles = {"Q-0.OUT": b";Q 0\r\nFILE T9.TIC\r\n",  # names a TIC file that is not there
                   "Q-1.OUT": b";Q 1\r\nADDR 2:250/1\r\nFILE T1.TIC\r\n",
                   "Q-2.OUT": b";Q 2\r\nFILE T2.TIC\r\nNOTE last, no line end"}

    def mailer(self, kind, rate=1, rng=None):
        directory = scratch(self)
        for name, data in self.kQueueFiles.items():
            write(os.path.join(directory, name), data)
        write(os.path.join(directory, "T1.TIC"), b"")
        write(os.path.join(directory, "T2.TIC"), b"")
        workload = types.SimpleNamespace(
            kept={"T1.TIC", "T2.TIC"}, queueNames=set(self.kQueueFiles),
            lines=[("Q-0.OUT", "T9.TIC"), ("Q-1.OUT", "T1.TIC"), ("Q-2.OUT", "T2.TIC")])
        return directory, soak.Mailer(directory, workload, rng or FirstChoice(), rate=rate,
                                      lineMs=(0, 5), kinds={kind: 1}, pauseMs=1.0,
                                      busyMs=(0.0, 5.0))

    def contents(self, directory):
        result = {}
        for name in os.listdir(directory):
            with open(os.path.join(directory, name), "rb") as source:
                result[name] = source.read()
        return result

    def testInPlaceRewriteCutsThenWritesTheSameLinesOneByOne(self):
        directory, mailer = self.mailer("in-place")
        mailer.change("in-place", now=0.0)
        # Q-0 names nothing there, so the first file it takes is Q-1; the cut is followed at
        # once by the first line, the next only after the pause.
        self.assertEqual(self.contents(directory)["Q-1.OUT"], b";Q 1\r\n")
        mailer.finishDue(0.0)
        self.assertEqual(self.contents(directory)["Q-1.OUT"], b";Q 1\r\n")
        mailer.change("in-place", now=0.0)  # Q-1 is still being written: Q-2
        self.assertEqual(self.contents(directory)["Q-2.OUT"], b";Q 2\r\n")
        mailer.finishDue(float("inf"))
        self.assertEqual(self.contents(directory), dict(self.kQueueFiles, **{"T1.TIC": b"",
                                                                             "T2.TIC": b""}))
        self.assertEqual((mailer.named, mailer.inPlace, len(mailer.changes)),
                         ({"T1.TIC", "T2.TIC"}, {}, 2))

    def testBusyMarkRenamesAwayAndBackWithTheSameBytes(self):
        directory, mailer = self.mailer("busy")
        before = self.contents(directory)
        mailer.change("busy", now=10.0)
        mailer.change("busy", now=10.0)  # Q-1 is busy: Q-2
        after = self.contents(directory)
        self.assertEqual(sorted(after), ["Q-0.OUT", "Q-1.BSY", "Q-2.BSY", "T1.TIC", "T2.TIC"])
        self.assertEqual((after["Q-1.BSY"], after["Q-2.BSY"]),
                         (before["Q-1.OUT"], before["Q-2.OUT"]))
        mailer.change("busy", now=10.0)  # every file that names a TIC file there is busy
        mailer.finishDue(9.9)
        self.assertEqual(sorted(mailer.busy), ["Q-1.OUT", "Q-2.OUT"])
        mailer.finishDue(10.0)
        self.assertEqual(self.contents(directory), before)
        self.assertEqual((mailer.named, mailer.busy, len(mailer.changes)),
                         ({"T1.TIC", "T2.TIC"}, {}, 2))

    def testStoppingPutsBackWhatIsUnderway(self):
        for kind in ("in-place", "busy"):
            with self.subTest(kind=kind):
                directory, mailer = self.mailer(kind, rate=2000, rng=random.Random(1))
                before = self.contents(directory)
                mailer.start()
                time.sleep(0.05)
                mailer.stop()
                self.assertGreater(len(mailer.changes), 0)
                self.assertEqual(self.contents(directory), before)
                self.assertEqual(mailer.named, {"T1.TIC", "T2.TIC"})


class SummaryTest(unittest.TestCase):
    def testRowAndTargetsOfASetting(self):
        workload = types.SimpleNamespace(queueNames={"Q-1.OUT", "Q-2.OUT"},
                                         orphans={"T2.TIC", "T4.TIC"})
        kept = "the queue kept changing during the run"
        # records: outcome, second outcome, lost, old orphans left
        stopped = [("normal end", None, [], 0), (kept, None, [], 2)]
        lost = [("normal end", None, ["T1.TIC", "T3.TIC"], 0), ("normal end", None, [], 0)]
        unswept = [("normal end", None, [], 1), ("normal end", None, [], 0)]
        table = [
            # mode, records, need: the row's counts from runs on, whether the targets held
            ("live", stopped, 2, [2, 1, 0, 0, 2, 1], False),
            ("in-place", stopped, 2, [2, 1, 0, 0, 2, 1], True),  # a stop is no loss here
            ("busy", lost, 1, [2, 2, 1, 2, 4, 2], False),
            ("busy", unswept, 1, [2, 2, 0, 0, 3, 1], False),
        ]
        for mode, records, need, counts, held in table:
            with self.subTest(mode=mode, records=records):
                setting = soak.Setting("tmpfs /dev/shm", mode, workload, 50)
                setting.records = records
                _, settingHeld, row, _ = soak.summarize(setting, need)
                self.assertEqual(row, [mode, 2, "50", "tmpfs /dev/shm"] + counts)
                self.assertEqual(settingHeld, held)

    def testEveryFaultOfAMoveMissesTheTargets(self):
        workload = types.SimpleNamespace(queueNames={"Q-1.OUT", "Q-2.OUT"},
                                         orphans={"T2.TIC", "T4.TIC"})
        clean = ("normal end", None, [], 0, soak.Account(2, [], [], []))
        table = [
            # records: the faults (lost, doubled, vanished, strays), the row's counts from runs
            # on, whether the targets held
            ([clean, clean], [0, 0, 0, 0], [2, 2, 0, 0, 4, 0, 0, 0, 4, 2], True),
            ([clean, ("normal end", None, ["T1.TIC"], 0, soak.Account(3, [], [], []))],
             [1, 0, 0, 0], [2, 2, 1, 1, 5, 0, 0, 0, 4, 2], False),
            ([clean, ("normal end", None, [], 0, soak.Account(2, ["T2.TIC"], [], []))],
             [0, 1, 0, 0], [2, 2, 0, 0, 4, 1, 0, 0, 4, 2], False),
            ([clean, ("normal end", None, [], 0, soak.Account(1, [], ["T4.TIC"], []))],
             [0, 0, 1, 0], [2, 2, 0, 0, 3, 0, 1, 0, 4, 2], False),
            ([("normal end", None, [], 0, soak.Account(2, [], [], ["2026-12-26/RW1.TMP",
                                                                   "x"])), clean],
             [0, 0, 0, 2], [2, 2, 0, 0, 4, 0, 0, 2, 4, 2], False),
        ]
        for records, faults, counts, held in table:
            with self.subTest(records=records):
                setting = soak.Setting("tmpfs /dev/shm", "busy", workload, 50)
                setting.records = records
                settingFaults, settingHeld, row, _ = soak.summarize(setting, 2, moveTo=True)
                self.assertEqual(settingFaults, faults)
                self.assertEqual(row, ["busy", 2, "50", "tmpfs /dev/shm"] + counts)
                self.assertEqual(settingHeld, held)
                self.assertEqual(len(row), len(soak.kMoveToHeaders))


class AccountTest(unittest.TestCase):
    """Where each TIC file is found after a run with --move-to. The holding directory's entries
    are written as paths: bytes for a file, None for a directory, ("->", target) for a link."""

    kTics = {"T1.TIC": b"one", "T2.TIC": b"two", "M3.TIC": b"three"}
    kDates = {"2026-12-26", "2026-12-27"}  # a run that began as the day changed

    def account(self, queue, holding):
        root = scratch(self)
        queueDirectory = os.path.join(root, "queue")
        held = os.path.join(root, "queue.held")
        os.mkdir(queueDirectory)
        os.mkdir(held)
        for name, data in queue.items():
            write(os.path.join(queueDirectory, name), data)
        for path, data in holding.items():
            path = os.path.join(held, path)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if data is None:
                os.mkdir(path)
            elif isinstance(data, tuple):
                os.symlink(os.path.join(queueDirectory, data[1]), path)
            else:
                write(path, data)
        return soak.accountFor(self.kTics, queueDirectory, held, self.kDates)

    def testWhereEachFileIs(self):
        every = dict(self.kTics)
        table = [
            ("all still there", every, {}, soak.Account(0, [], [], [])),
            ("moved under its name and under a free suffix, on either date",
             {"T1.TIC": b"one"}, {"2026-12-26/T2.TIC": b"two", "2026-12-27/M3.TIC.2": b"three"},
             soak.Account(2, [], [], [])),
            ("moved and left", every, {"2026-12-26/T1.TIC": b"one"},
             soak.Account(1, ["T1.TIC"], [], [])),
            ("moved twice", {"T1.TIC": b"one", "M3.TIC": b"three"},
             {"2026-12-26/T2.TIC": b"two", "2026-12-27/T2.TIC.1": b"two"},
             soak.Account(1, ["T2.TIC"], [], [])),
            ("gone, or another file's bytes under its name", {"T1.TIC": b"on"},
             {"2026-12-26/T2.TIC": b"three"},
             soak.Account(0, [], ["M3.TIC", "T1.TIC", "T2.TIC"], ["2026-12-26/T2.TIC"])),
            ("whatever else is held", every,
             {"2026-12-25/T1.TIC": b"one", "2026-12-26/RW000001.TMP": b"",
              "2026-12-26/T2.TIC.01": b"two", "2026-12-26/T2.TIC.3": None,
              "2026-12-26/T9.TIC": b"", "2026-12-27/M3.TIC": ("->", "M3.TIC"),
              "T1.TIC": b"one"},
             soak.Account(0, [], [], ["2026-12-25", "2026-12-26/RW000001.TMP",
                                      "2026-12-26/T2.TIC.01", "2026-12-26/T2.TIC.3",
                                      "2026-12-26/T9.TIC", "2026-12-27/M3.TIC", "T1.TIC"])),
        ]
        for what, queue, holding, expected in table:
            with self.subTest(what):
                self.assertEqual(self.account(queue, holding), expected)


class MoveToRunTest(unittest.TestCase):
    """One soak run with --move-to, end to end, through the stand-in (bench/tests/
    stand_in_mover.py) moving rightly and in each of its wrong ways: the run's record and line
    must show what it did, and the holding directory must go with the copy."""

    def testEachWayOfMovingShowsInTheRecord(self):
        root = scratch(self)
        work = soak.Workload.make(os.path.join(root, "workload"), 6, 6, nameOnce=True)
        setting = soak.Setting("tmpfs", "live", work, 1e-6)  # a mailer that changes nothing
        orphans = ["T0000002.TIC", "T0000004.TIC", "T0000006.TIC"]
        table = [
            # fault: lost, moved, doubled, vanished, strays (less their date), words of its line
            (None, [], 3, [], [], [], "; lost 0; moved 3, doubled 0, vanished 0, strays 0;"),
            ("copy", [], 3, orphans, [], [], "DOUBLED 3 (T0000002.TIC, T0000004.TIC, "),
            ("drop", [], 0, [], orphans, [], "; moved 0, doubled 0, VANISHED 3"),
            ("litter", [], 3, [], [], ["MV000001.TMP"], "STRAYS 1 (20"),
            ("alter", [], 0, [], orphans, orphans, "VANISHED 3"),
            ("take-named", ["T0000001.TIC"], 4, [], [], [], "LOST 1 (T0000001.TIC); moved 4,"),
        ]
        for number, (fault, lost, moved, doubled, vanished, strays, words) in enumerate(table):
            with self.subTest(fault=fault):
                options = types.SimpleNamespace(
                    binary=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                        "stand_in_mover.py"),
                    program_arg=["--min-age=0"] + ([f"--fault={fault}"] if fault else []),
                    line_ms=(0, 5), pause_ms=1.0, busy_ms=(0, 5), timeout=30, keep=False,
                    move_to=True)
                directory = os.path.join(root, f"run-{number}")
                work.copyTo(directory)
                out = io.StringIO()
                with contextlib.redirect_stdout(out):
                    soak.soakRun(options, random.Random(1), setting, number + 1, directory)
                outcome, _, runLost, orphansLeft, account = setting.records[-1]
                self.assertEqual((outcome, runLost, orphansLeft),
                                 ("normal end", lost, 3 if fault == "copy" else 0))
                self.assertEqual(account[:3], (moved, doubled, vanished))
                self.assertEqual([stray.split("/", 1)[1] for stray in account.strays], strays)
                self.assertIn("first: status 0 normal end, moved ", out.getvalue())
                self.assertIn(words, out.getvalue())
                self.assertFalse(os.path.exists(directory + ".held"))


class OutcomeTest(unittest.TestCase):
    kNormalEnd = (b"Number of Queue Records =  1 \r\n"
                  b"Processing Queue Record Q-0001.OUT  \r\n"
                  b"DELETING TIC File 0F0E0042.TIC\r\n"
                  b"DELETING TIC File 9D9D0007.TIC\r\n"
                  b"  Total Tics          =  3           \r\n"
                  b"  Number Deleted      =  1 \r\n"
                  b"  Number of Tics Kept =  1 \r\n")

    def testEnds(self):
        directory = scratch(self)
        normal = write(os.path.join(directory, "normal"), self.kNormalEnd)
        stopped = write(os.path.join(directory, "stopped"),
                        b"Number of Queue Records =  1 \r\n\r\n"
                        b"Permission denied in module TIKSWEEP at address 3F2A:0041\r\n")
        silent = write(os.path.join(directory, "silent"), b"Number of Queue Records =  1 \r\n")
        write(silent + ".stderr", b"tiksweep: Q-0001.OUT: File not found (error 53)\n\n")
        table = [(0, normal, "normal end"), (1, stopped, "Permission denied"),
                 (1, silent, "tiksweep: Q-0001.OUT: File not found (error 53)"),
                 (-9, os.path.join(directory, "none"), "status -9")]
        for status, path, outcome in table:
            with self.subTest(path=path):
                self.assertEqual(soak.outcomeOf(status, path), outcome)
        # Shown twice, counted once: a deletion that failed is shown but not counted.
        self.assertEqual(soak.readReport(normal)[1],
                         {"Total Tics": 3, "Number Deleted": 1, "Number of Tics Kept": 1})


if __name__ == "__main__":
    unittest.main()
