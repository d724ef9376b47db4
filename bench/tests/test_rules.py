"""The queue rules the soak's loss count and the linearity figures rely on, on small literal
queue files: a reading that disagreed with the program would count losses that are none, or
hide real ones."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from tikbench import rules  # noqa: E402


def makeDirectory(test, files):
    directory = tempfile.mkdtemp(prefix="tikbench-test-")
    test.addCleanup(shutil.rmtree, directory)
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)
    return directory


class NamedTicFilesTest(unittest.TestCase):
    def testLineRules(self):
        directory = makeDirectory(self, {
            "Q-0001.OUT": (b"FILE A.TIC\r\n"
                           b"FILE lower.tic\r\n"         # lower case names nothing
                           b"FIL E B.TIC\r\n"            # the space at position 4 is skipped
                           b"C.TIC\r\n"                  # no space: the whole line
                           b"FILE D.TIC\rFILE E.TIC   \r\n"  # a lone CR ends a line; padding
                           b"FILE F.TIC\nFILE G.TIC\r\n"  # a lone LF does not
                           b"FILE LONGNAME0123.TIC"),    # 12 bytes; no line end at the end
            "q-0002.out": b"SEND H.TIC\r\n",             # Q-*.* in any case
            "R-0003.OUT": b"FILE I.TIC\r\n",             # not a queue file
        })
        self.assertEqual(rules.namedTicFiles(directory),
                         {"A.TIC", "B.TIC", "C.TIC", "D.TIC", "E.TIC", "F.TIC\nFILE G",
                          "LONGNAME0123", "H.TIC"})


class SlotComparisonsTest(unittest.TestCase):
    def testEachTicFileUpToItsFirstEqualSlotOrAllOfThem(self):
        # One queue file, so the keep list's order does not hang on the directory's order:
        # slots A, B, C, A. A is found at 1, B at 2, C at 3; the orphan X meets all 4.
        directory = makeDirectory(self, {
            "Q-1.OUT": b"FILE A.TIC\r\nFILE B.TIC\r\nFILE C.TIC\r\nFILE A.TIC\r\n",
            "A.TIC": b"", "B.TIC": b"", "C.TIC": b"", "X.TIC": b"", "NOTE.TXT": b"",
        })
        self.assertEqual(rules.slotComparisons(directory), 1 + 2 + 3 + 4)


if __name__ == "__main__":
    unittest.main()
