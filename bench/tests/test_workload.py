"""The workloads the benchmark and the soak run on: what they say is kept and orphaned must be
what their queue lines say, or every check built on them is wrong."""

import collections
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from tikbench import rules, workload  # noqa: E402


def namedCounts(directory):
    counts = collections.Counter()
    for name in os.listdir(directory):
        if rules.isQueueName(name):
            for slot in rules.keptSlotsOfFile(os.path.join(directory, name)):
                counts[slot.rstrip(b" ").decode()] += 1
    return counts


class WorkloadTest(unittest.TestCase):
    def make(self, queueFiles, ticFiles, nameOnce=False):
        scratch = tempfile.mkdtemp(prefix="tikbench-test-")
        self.addCleanup(shutil.rmtree, scratch)
        root = os.path.join(scratch, "w")
        return workload.Workload.make(root, queueFiles, ticFiles, nameOnce=nameOnce)

    def assertAgreesWithItsQueue(self, made):
        named = namedCounts(made.template)
        tics = {n for n in os.listdir(made.template) if rules.isTicName(n)}
        self.assertEqual(made.kept, tics & set(named))
        self.assertEqual(made.orphans, tics - set(named))
        self.assertEqual(made.keptCount, sum(named.values()))
        return named

    def testLayouts(self):
        table = [
            # queue files, TIC files, name once, kept, orphans, most lines naming one kept file
            (6, 6, False, {"T0000001.TIC", "T0000003.TIC", "T0000005.TIC"},
             {"T0000002.TIC", "T0000004.TIC", "T0000006.TIC"}, 2),
            # fewer queue files than kept numbers: the unnamed ones are orphans
            (1, 5, False, {"T0000001.TIC"},
             {"T0000002.TIC", "T0000003.TIC", "T0000004.TIC", "T0000005.TIC"}, 1),
            (6, 6, True, {"T0000001.TIC", "T0000003.TIC", "T0000005.TIC"},
             {"T0000002.TIC", "T0000004.TIC", "T0000006.TIC"}, 1),
        ]
        for queueFiles, ticFiles, nameOnce, kept, orphans, most in table:
            with self.subTest(queueFiles=queueFiles, ticFiles=ticFiles, nameOnce=nameOnce):
                made = self.make(queueFiles, ticFiles, nameOnce)
                self.assertEqual((made.kept, made.orphans), (kept, orphans))
                named = self.assertAgreesWithItsQueue(made)
                self.assertEqual(max(named[n] for n in kept), most)
                self.assertEqual(made.keptCount, queueFiles)


if __name__ == "__main__":
    unittest.main()
