"""The workloads and the check every run is held to: what the lists say is kept and orphaned
must be what the queue lines say, and a run that left anything else must be caught."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from tikbench import workload  # noqa: E402

kQueueFile1 = (b";Q 00001 2:250/1001\r\nADDR 2:250/1001\r\nFLAVOR NORMAL\r\nFILE 00000001.PKT\r\n"
               b"FILE 00000001.MO1\r\nSEND ARCmail\r\nSIZE 4096\r\nDATE 02-03-94\r\n"
               b"TIME 02:10\r\nFILE T0000001.TIC\r\nKFS YES\r\nFILE NODEDIFF.001\r\nHOLD NO\r\n"
               b"PRIO 1\r\nTRIES 0\r\nAREA FIDO-001\r\nORIGIN 2:250/1\r\nPWD SECRET\r\n"
               b"; end of record\r\nNOTE none\r\n")
# A correct run's report on the 3 x 4 workload, in one order a directory may list it.
kReport = (b"Number of Queue Records =  3 \r\n"
           b"Processing Queue Record Q-00002.OUT \r\nKeeping TIC File T0000003.TIC\r\n"
           b"Processing Queue Record Q-00001.OUT \r\nKeeping TIC File T0000001.TIC\r\n"
           b"Processing Queue Record Q-00003.OUT \r\nKeeping TIC File T0000001.TIC\r\n"
           b"DELETING TIC File T0000002.TIC\r\nDELETING TIC File T0000004.TIC\r\n"
           b"  Total Tics          =  4           \r\n  Number Deleted      =  2 \r\n"
           b"  Number of Tics Kept =  3 \r\n")


def read(path):
    with open(path, "rb") as source:
        return source.read()


class WorkloadTest(unittest.TestCase):
    def make(self, queueFiles, ticFiles, nameOnce=False):
        root = os.path.join(tempfile.mkdtemp(prefix="tikbench-test-"), "w")
        self.addCleanup(shutil.rmtree, os.path.dirname(root))
        return workload.Workload.make(root, queueFiles, ticFiles, nameOnce=nameOnce)

    def testListsSayWhatTheLinesName(self):
        table = [
            # queue files, TIC files, name once, lines.txt, orphans
            (3, 4, False, [("Q-00001.OUT", "T0000001.TIC"), ("Q-00002.OUT", "T0000003.TIC"),
                           ("Q-00003.OUT", "T0000001.TIC")], {"T0000002.TIC", "T0000004.TIC"}),
            # a kept number no queue file reaches is an orphan
            (1, 4, False, [("Q-00001.OUT", "T0000001.TIC")],
             {"T0000002.TIC", "T0000003.TIC", "T0000004.TIC"}),
            # past the kept numbers, a name no TIC file has
            (3, 4, True, [("Q-00001.OUT", "T0000001.TIC"), ("Q-00002.OUT", "T0000003.TIC"),
                          ("Q-00003.OUT", "T0000007.TIC")], {"T0000002.TIC", "T0000004.TIC"}),
        ]
        for queueFiles, ticFiles, nameOnce, lines, orphans in table:
            with self.subTest(queueFiles=queueFiles, ticFiles=ticFiles, nameOnce=nameOnce):
                made = self.make(queueFiles, ticFiles, nameOnce)
                self.assertEqual((made.lines, made.orphans), (lines, orphans))
                self.assertEqual(made.kept, {"T0000001.TIC", "T0000002.TIC", "T0000003.TIC",
                                             "T0000004.TIC"} - orphans)
                for queueFile, name in lines:
                    self.assertIn(f"\r\nFILE {name}\r\n".encode(),
                                  read(os.path.join(made.template, queueFile)))
        # One queue file whole, as every workload writes it.
        self.assertEqual(read(os.path.join(made.template, "Q-00001.OUT")), kQueueFile1)

    def testCheckOfWhatARunLeft(self):
        made = self.make(3, 4)
        cases = [
            # how the run left its copy, the problems found
            ({}, []),
            ({"remove": ["T0000001.TIC"]}, ["1 kept TIC files are gone (e.g. T0000001.TIC)"]),
            ({"add": ["T0000002.TIC", "X.TMP"]}, ["1 orphans remain (e.g. T0000002.TIC)",
                                                  "1 unexpected entries (e.g. X.TMP)"]),
            ({"keepList": b"T0000001.TICT0000003.TICT0000002.TIC"},
             ["the keep list (36 bytes) holds other slots than lines.txt names"]),
            ({"report": kReport.replace(b"=  2 ", b"=  1 ")},
             ["the report's totals are {'Total Tics': 4, 'Number Deleted': 1, "
              "'Number of Tics Kept': 3}, not {'Total Tics': 4, 'Number Deleted': 2, "
              "'Number of Tics Kept': 3}"]),
            ({"report": kReport.replace(b"DELETING TIC File T0000004.TIC\r\n", b"")},
             ["the report shows 1 deletions, not the orphans"]),
        ]
        for number, (left, problems) in enumerate(cases):
            with self.subTest(left=left):
                directory = os.path.join(made.root, f"run-{number}")
                made.copyTo(directory)
                for name in made.orphans | set(left.get("remove", [])):
                    os.remove(os.path.join(directory, name))
                for name, data in [(n, b"") for n in left.get("add", [])] + [
                        ("Tiksweep.$$$",
                         left.get("keepList", b"T0000003.TICT0000001.TICT0000001.TIC")),
                        ("../report", left.get("report", kReport))]:
                    with open(os.path.join(directory, name), "wb") as out:
                        out.write(data)
                self.assertEqual(workload.problemsOf(made, directory,
                                                     os.path.join(made.root, "report")),
                                 problems)


if __name__ == "__main__":
    unittest.main()
