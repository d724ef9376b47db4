"""What the soak reads from a run's report: how many it deleted and why it stopped. A stop
taken for a normal end would let "0 lost" come from runs that never swept."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from tikbench import soak  # noqa: E402

kNormalEnd = (b"                  Tiksweep - A DBridge Queue Tic File Cleaner\r\n"
              b"\r\n"
              b"Number of Queue Records =  1 \r\n"
              b"Processing Queue Record Q-0001.OUT  \r\n"
              b"Keeping TIC File 5A1B0001.TIC\r\n"
              b"DELETING TIC File 0F0E0042.TIC\r\n"
              b"DELETING TIC File 9D9D0007.TIC\r\n"
              b"  Total Tics          =  3           \r\n"
              b"  Number Deleted      =  1 \r\n"
              b"  Number of Tics Kept =  1 \r\n")
kStopped = (b"Number of Queue Records =  1 \r\n"
            b"\r\nPermission denied in module TIKSWEEP at address 3F2A:0041\r\n")


class ReportTest(unittest.TestCase):
    def write(self, data, name="run.first"):
        scratch = tempfile.mkdtemp(prefix="tikbench-test-")
        self.addCleanup(shutil.rmtree, scratch)
        path = os.path.join(scratch, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def testDeletionsShownAndCounted(self):
        shown, deleted, last = soak.reportOf(self.write(kNormalEnd))
        # Shown twice, counted once: a deletion that failed is shown but not counted.
        self.assertEqual((shown, deleted), (["0F0E0042.TIC", "9D9D0007.TIC"], 1))
        self.assertEqual(soak.outcomeOf(0, last, "/nonexistent"), "normal end")

    def testWhyARunStopped(self):
        _, deleted, last = soak.reportOf(self.write(kStopped))
        self.assertIsNone(deleted)
        self.assertEqual(soak.outcomeOf(1, last, "/nonexistent"), "Permission denied")
        stderrPath = self.write(b"flock: Resource temporarily unavailable\n", "run.stderr")
        self.assertEqual(soak.outcomeOf(1, "Number of Queue Records =  1", stderrPath),
                         "flock: Resource temporarily unavailable")
        self.assertEqual(soak.outcomeOf(-9, "", "/nonexistent"), "status -9")


if __name__ == "__main__":
    unittest.main()
