"""The floor the program is measured against, and the benchmark's readings: a floor that did
other work than the program's, or a call counted twice, would make every ratio wrong."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from tikbench import benchmark, workload  # noqa: E402
from tikbench.common import kBenchDir  # noqa: E402

# Two processes under `strace -f -o`, their calls interleaving.
kLog = r"""4100 execve("/b/tiksweep", ["/b/tiksweep"], 0x7ffe6ec81a18 /* 2 vars */) = 0
4100 openat(AT_FDCWD, "Tiksweep.$$$", O_RDWR|O_CREAT|O_NOFOLLOW|O_CLOEXEC, 0666) = 3
4100 fcntl(3, F_SETLK, {l_type=F_WRLCK, l_whence=SEEK_SET, l_start=0, l_len=0}) = 0
4100 fcntl(3, F_GETFD)                 = 0x1 (flags FD_CLOEXEC)
4100 flock(3, LOCK_EX|LOCK_NB)         = 0
4100 utimensat(3, NULL, NULL, 0)       = 0
4100 clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|SIGCHLD) = 4101
4101 read(7, "FILE A.TIC\r\nread(8, x) = 1"..., 512 <unfinished ...>
[pid  4100] getdents64(6, 0x564e3adae2c0 /* 10 entries */, 32768) = 304
4101 <... read resumed>)               = 57
4101 write(1, "DELETING", 8)            = 8
4101 unlink("0F0E0042.TIC")             = -1 ENOENT (No such file or directory)
4101 exit_group(0)                     = ?
4101 +++ exited with 0 +++
4100 --- SIGCHLD {si_signo=SIGCHLD, si_code=CLD_EXITED, si_pid=4101} ---
4100 newfstatat(AT_FDCWD, "T1.TIC", {st_mode=S_IFREG|0644, st_size=0, ...}, 0) = 0
4100 close(3 <unfinished ...>
4100 +++ killed by SIGKILL +++
"""


class ReadingsTest(unittest.TestCase):
    def testEveryCallCountedOnceByItsKind(self):
        self.assertEqual(benchmark.kindsOfLog(kLog.splitlines()), {
            "directory reads": 1, "opens": 1, "reads": 1, "writes": 1, "closes": 1,
            "unlinks": 1, "stats": 2, "locks": 2, "others": 4})

    def testLeastSquaresRecoversAnExactFit(self):
        points = [(1000, 7), (2000, 3), (4000, 11), (5461, 2)]
        values = [5 + 3 * n + 0.5 * p for n, p in points]
        fit = benchmark.solveLeastSquares([[1, n, p] for n, p in points], values)
        self.assertEqual([round(x, 6) for x in fit], [5, 3, 0.5])


@unittest.skipIf(shutil.which("cc") is None, "no C compiler for the floor")
class FloorTest(unittest.TestCase):
    def testRunsByTheListsAndWritesTheProgramsReport(self):
        root = tempfile.mkdtemp(prefix="tikbench-test-")
        self.addCleanup(shutil.rmtree, root)
        floor = os.path.join(root, "io-floor")
        subprocess.run(["cc", "-O2", "-o", floor, os.path.join(kBenchDir, "io_floor.c")],
                       check=True)
        made = workload.Workload.make(os.path.join(root, "w"), 1, 2)
        directory = os.path.join(root, "run")
        made.copyTo(directory)
        time.sleep(0.05)  # past the file clock's tick: the copy is older than the run's start
        run = subprocess.run([floor, made.linesPath, made.orphansPath], cwd=directory,
                             capture_output=True)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        self.assertEqual(run.stdout.split(b"\r\n", 3)[3],
                         b"Number of Queue Records =  1 \r\n"
                         b"Processing Queue Record Q-00001.OUT \r\n"
                         b"Keeping TIC File T0000001.TIC\r\n"
                         b"DELETING TIC File T0000002.TIC\r\n"
                         b"  Total Tics          =  2           \r\n"
                         b"  Number Deleted      =  1 \r\n"
                         b"  Number of Tics Kept =  1 \r\n")
        self.assertEqual(sorted(os.listdir(directory)),
                         ["Q-00001.OUT", "T0000001.TIC", "Tiksweep.$$$"])
        with open(os.path.join(directory, "Tiksweep.$$$"), "rb") as source:
            self.assertEqual(source.read(), b"T0000001.TIC")


if __name__ == "__main__":
    unittest.main()
