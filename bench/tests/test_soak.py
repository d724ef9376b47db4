"""What the soak knows without reading a queue: which TIC files the mailer's lines name, and how
a run ended. A name it forgot would hide a loss; a stop taken for a normal end would let
"0 lost" come from runs that never swept."""

import os
import shutil
import sys
import tempfile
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
        workload = types.SimpleNamespace(kept={"T1.TIC"}, queueNames={"Q-1.OUT"})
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
