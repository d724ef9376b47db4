"""The strace reader against small literal logs, awkward lines first: two processes whose calls
interleave (unfinished and resumed), signals, exits, kills, failed calls, strings that hold
the very characters the reader splits on."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from tikbench import strace  # noqa: E402

# A run in /q with stdout to /out/a.stdout, under `strace -f -y -o`, cut down to the lines that
# matter and with a second process (a forked helper) interleaving.
kRunLog = r"""4100 execve("/b/tiksweep", ["/b/tiksweep"], 0x7ffe6ec81a18 /* 44 vars */) = 0
4100 access("/etc/ld.so.preload", R_OK) = -1 ENOENT (No such file or directory)
4100 openat(AT_FDCWD</q>, "/etc/ld.so.cache", O_RDONLY|O_CLOEXEC) = 3</etc/ld.so.cache>
4100 newfstatat(3</etc/ld.so.cache>, "", {st_mode=S_IFREG|0644, st_size=41491, ...}, AT_EMPTY_PATH) = 0
4100 mmap(NULL, 41491, PROT_READ, MAP_PRIVATE, 3</etc/ld.so.cache>, 0) = 0x7f65fc469000
4100 close(3</etc/ld.so.cache>)        = 0
4100 fcntl(3, F_GETFD)                 = -1 EBADF (Bad file descriptor)
4100 ioctl(1</out/a.stdout>, TCGETS, 0x7ffd560687e0) = -1 ENOTTY (Inappropriate ioctl for device)
4100 write(1</out/a.stdout>, "Number of Queue Records = ", 26) = 26
4100 openat(AT_FDCWD</q>, "Tiksweep.$$$", O_WRONLY|O_NONBLOCK|O_NOFOLLOW|O_CLOEXEC) = -1 ENOENT (No such file or directory)
4100 openat(AT_FDCWD</q>, "Tiksweep.$$$", O_WRONLY|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, 0666) = 5</q/Tiksweep.$$$>
4100 flock(5</q/Tiksweep.$$$>, LOCK_EX|LOCK_NB) = 0
4100 fcntl(5</q/Tiksweep.$$$>, F_SETLK, {l_type=F_WRLCK, l_whence=SEEK_SET, l_start=0, l_len=0}) = 0
4100 utimensat(5</q/Tiksweep.$$$>, NULL, NULL, 0) = 0
4100 openat(AT_FDCWD</q>, ".", O_RDONLY|O_NONBLOCK|O_CLOEXEC|O_DIRECTORY) = 6</q>
4100 newfstatat(6</q>, "", {st_mode=S_IFDIR|0755, st_size=4096, ...}, AT_EMPTY_PATH) = 0
4100 getdents64(6</q>, 0x564e3adae2c0 /* 10 entries */, 32768) = 304
4100 getdents64(6</q>, 0x564e3adae2c0 /* 0 entries */, 32768) = 0
4100 close(6</q>)                       = 0
4100 clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|CLONE_CHILD_SETTID|SIGCHLD, child_tidptr=0x7f2b23a28a10) = 4101
4101 openat(AT_FDCWD</q>, "Q-0001.OUT", O_RDONLY|O_NONBLOCK|O_CLOEXEC) = 7</q/Q-0001.OUT>
4100 read(5</q/Tiksweep.$$$>,  <unfinished ...>
4101 read(7</q/Q-0001.OUT>, "FILE 5A1B0001.TIC\r\nSEND ) = 1\""..., 512 <unfinished ...>
4100 <... read resumed>"", 12)          = 0
4101 <... read resumed>) = 57
4101 write(1</out/a.stdout>, "Keeping \"TIC\" File (x) = 3\r\n", 28) = 28
4101 unlink("0F0E0042.TIC")             = 0
4101 unlink("9D9D0007.TIC")             = -1 ENOENT (No such file or directory)
4101 exit_group(0)                     = ?
4101 +++ exited with 0 +++
4100 --- SIGCHLD {si_signo=SIGCHLD, si_code=CLD_EXITED, si_pid=4101, si_uid=0, si_status=0, si_utime=0, si_stime=0} ---
4100 wait4(-1, [{WIFEXITED(s) && WEXITSTATUS(s) == 0}], WNOHANG, NULL) = 4101
4100 rt_sigprocmask(SIG_SETMASK, ~[RTMIN RT_1],  <unfinished ...>
4100 <... rt_sigprocmask resumed>[], 8) = 0
4100 read(0</dev/pts/4>,  <unfinished ...>
4100 +++ killed by SIGTERM +++
"""


def parse(text):
    return list(strace.parseLog(text.splitlines(keepends=True)))


def calls(text):
    return [item for item in parse(text) if isinstance(item, strace.Call)]


class LogLineTest(unittest.TestCase):
    def testEveryCallIsCountedOnceAndNoEventIsACall(self):
        items = parse(kRunLog)
        found = [item for item in items if isinstance(item, strace.Call)]
        events = [(e.pid, e.what, e.detail) for e in items if isinstance(e, strace.Event)]
        self.assertEqual(len(found), 30)
        self.assertEqual(events, [(4101, "exit", 0), (4100, "signal", "SIGCHLD"),
                                  (4100, "killed", "SIGTERM")])
        counts = strace.countCalls(found)
        self.assertEqual(counts["read"], 3)  # two resumed, one never finished
        self.assertEqual(counts["openat"], 5)
        self.assertEqual(counts["rt_sigprocmask"], 1)

    def testResumedCallJoinsItsOwnProcessStart(self):
        # The two reads are unfinished at the same time; each resumption belongs to its pid.
        reads = [c for c in calls(kRunLog) if c.name == "read"]
        byPid = {c.pid: c for c in reads if c.finished}
        self.assertEqual(byPid[4100].result, 0)
        self.assertEqual(byPid[4100].descriptorPath(), "/q/Tiksweep.$$$")
        self.assertEqual(byPid[4101].result, 57)
        self.assertEqual(byPid[4101].descriptorPath(), "/q/Q-0001.OUT")
        self.assertEqual(byPid[4101].arguments()[2], "512")
        mask = next(c for c in calls(kRunLog) if c.name == "rt_sigprocmask")
        self.assertEqual(mask.arguments(), ["SIG_SETMASK", "~[RTMIN RT_1]", "[]", "8"])

    def testCallLeftUnfinishedByItsProcessEndIsKept(self):
        last = calls(kRunLog)[-1]
        self.assertEqual((last.pid, last.name, last.finished, last.result),
                         (4100, "read", False, None))
        self.assertEqual(last.descriptorPath(), "/dev/pts/4")

    def testResultsErrorsAndPaths(self):
        cases = [
            # line, name, result, errno, path it returned
            ('1 unlink("9D9D0007.TIC") = -1 ENOENT (No such file or directory)',
             "unlink", -1, "ENOENT", None),
            ('1 openat(AT_FDCWD</q>, "Q-1.OUT", O_RDONLY) = 6</q/Q-1.OUT>',
             "openat", 6, None, "/q/Q-1.OUT"),
            ("1 exit_group(0)                     = ?", "exit_group", None, None, None),
            ("1 mmap(NULL, 8192, PROT_READ, MAP_PRIVATE|MAP_ANONYMOUS, -1, 0) = 0x7f65fc474000",
             "mmap", 0x7f65fc474000, None, None),
            ("1 wait4(-1, 0x7ffc, 0, NULL) = ? ERESTARTSYS (To be restarted if SA_RESTART is set)",
             "wait4", None, "ERESTARTSYS", None),
            ("1 fcntl(3, F_GETFL) = 0x8002 (flags O_RDWR|O_LARGEFILE)", "fcntl", 0x8002, None,
             None),
            # -tt and -T around the call, and a log written without -f (no PID column)
            ('7 10:11:12.123456 close(3</q/Q-1.OUT>) = 0 <0.000012>', "close", 0, None, None),
            ('1700000000.123456 read(3, "", 512) = 0', "read", 0, None, None),
            ('[pid  42] write(2, "x", 1) = 1', "write", 1, None, None),
        ]
        for line, name, result, errno, path in cases:
            with self.subTest(line=line):
                (call,) = calls(line)
                self.assertEqual((call.name, call.result, call.errno, call.resultPath),
                                 (name, result, errno, path))
        self.assertTrue(calls(cases[0][0])[0].failed)

    def testStringsHoldingParenthesesQuotesAndEqualsSigns(self):
        write = next(c for c in calls(kRunLog) if c.name == "write" and c.pid == 4101)
        self.assertEqual(write.result, 28)
        self.assertEqual(write.firstString(), r'Keeping "TIC" File (x) = 3\r\n')
        self.assertEqual(len(write.arguments()), 3)
        # A truncated string ends in "..." outside its quotes.
        (read,) = calls('3 read(5, "abc) = 9"..., 512) = 512')
        self.assertEqual((read.result, read.arguments()[2]), (512, "512"))

    def testLinesThatAreNoCalls(self):
        text = ("strace: Process 4102 attached\n"
                "4102 --- stopped by SIGSTOP ---\n"
                "\n"
                "4102 +++ exited with 3 +++\n")
        items = parse(text)
        self.assertEqual([(e.what, e.detail) for e in items], [("signal", "stopped"),
                                                               ("exit", 3)])

    def testResumptionWithoutItsStartStillCounts(self):
        # A trace attached in the middle of a call sees only its end.
        (call,) = calls('9 <... getdents64 resumed>0x55 /* 0 entries */, 32768) = 0\n')
        self.assertEqual((call.name, call.result), ("getdents64", 0))


class KindTest(unittest.TestCase):
    def testKindsOfTheRunLog(self):
        kinds = strace.countKinds(calls(kRunLog))
        self.assertEqual(kinds, {
            "directory reads": 2, "opens": 5, "reads": 3, "writes": 2, "closes": 2,
            "unlinks": 2, "stats": 3, "locks": 2, "others": 9})

    def testFcntlIsALockOnlyForLockCommands(self):
        table = [("fcntl", "3, F_GETFD", "others"),
                 ("fcntl", "5</q/x>, F_SETLKW, {l_type=F_WRLCK}", "locks"),
                 ("fcntl64", "5, F_OFD_SETLK, {l_type=F_RDLCK}", "locks"),
                 ("fcntl", None, "others"),
                 ("flock", "5, LOCK_EX", "locks"),
                 ("utimensat", "5, NULL, NULL, 0", "stats"),
                 ("statx", 'AT_FDCWD, "x", 0, STATX_ALL, 0x1', "stats"),
                 ("unlinkat", 'AT_FDCWD, "x", 0', "unlinks"),
                 ("pread64", "3, 0x1, 64, 0", "reads"),
                 ("mmap", "NULL, 1", "others")]
        for name, args, kind in table:
            with self.subTest(name=name, args=args):
                self.assertEqual(strace.kindOf(name, args), kind)


class TargetTest(unittest.TestCase):
    def testWhatEachCallOfTheRunTouched(self):
        table = strace.attribute(calls(kRunLog), "/q", consolePaths=("/out/a.stdout",))
        self.assertEqual(table[("opens", "keep list")], 2)  # the refused open counts too
        self.assertEqual(table[("opens", "queue")], 1)
        self.assertEqual(table[("opens", "directory")], 1)
        self.assertEqual(table[("stats", "directory")], 1)
        self.assertEqual(table[("stats", "keep list")], 1)
        self.assertEqual(table[("stats", "start-up and other")], 1)
        self.assertEqual(table[("locks", "keep list")], 2)
        self.assertEqual(table[("unlinks", "tic")], 2)
        self.assertEqual(table[("writes", "console")], 2)
        self.assertEqual(table[("reads", "console")], 1)
        self.assertEqual(table[("directory reads", "directory")], 2)
        self.assertEqual(table[("others", "console")], 1)  # the ioctl on stdout


class SummaryTest(unittest.TestCase):
    kFull = """% time     seconds  usecs/call     calls    errors syscall
------ ----------- ----------- --------- --------- ----------------
 41.20    0.004120           0      5461           openat
 30.00    0.003000           1      2730        12 unlink
  0.00    0.000000           0         1         1 access
------ ----------- ----------- --------- --------- ----------------
100.00    0.010000           1      8192        13 total
"""
    kChosenColumns = """strace: Process 4101 attached
    calls    errors syscall
--------- --------- ----------------
    30174           write
       35        17 openat
--------- --------- ----------------
    30209        17 total
System call usage summary for 32 bit mode:
    calls    errors syscall
--------- --------- ----------------
        2           write
--------- --------- ----------------
        2           total
"""

    def testBothLayoutsGiveCallsAndErrors(self):
        self.assertEqual(strace.parseSummary(self.kFull),
                         {"openat": (5461, 0), "unlink": (2730, 12), "access": (1, 1)})
        self.assertEqual(strace.parseSummary(self.kChosenColumns),
                         {"write": (30176, 0), "openat": (35, 17)})

    def testKindsOfASummary(self):
        kinds = strace.countsByKind({"openat": 3, "fcntl": 2, "newfstatat": 4, "flock": 1})
        self.assertEqual((kinds["opens"], kinds["others"], kinds["stats"], kinds["locks"]),
                         (3, 2, 4, 1))


if __name__ == "__main__":
    unittest.main()
