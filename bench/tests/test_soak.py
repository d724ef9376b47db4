"""What the soak knows without reading a queue: which TIC files the mailer's lines name, and how
a run ended. A name it forgot would hide a loss; a stop taken for a normal end would let
"0 lost" come from runs that never swept."""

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
