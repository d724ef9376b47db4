"""The workload: a queue directory of a chosen size, what a correct run leaves in it, and the
checks that hold a run to that.

    make-workload DIR [--queue-files N] [--tic-files N] [--lines N]

DIR/queue/          the directory a run is started in: N queue files Q-00001.OUT ... and N TIC
                    files T0000001.TIC ..., nothing else
DIR/orphans.txt     TIC names no queue line refers to (every even-numbered one), one a line
DIR/kept.txt        TIC names the queue refers to (every odd-numbered one), one a line
DIR/keep-list.bin   the exact keep-list file a correct run leaves: one 12-byte slot per kept
                    name, queue files in name order (the check compares it as a multiset of
                    slots, since the run follows the directory's own order)
DIR/workload.json   the counts, so the benchmark can derive what the work needs

Every queue file has about 20 CR LF lines and exactly one TIC reference ("FILE T0000xxx.TIC");
queue file i names kept TIC number ((i - 1) mod kept) + 1, so with the defaults every kept TIC
is named once or twice and the kept names total exactly the number of queue files (5,461, the
most a run accepts). Some files also carry a line with ".tic" in lower case, which names nothing.
Each queue file stays under 512 bytes, so one block read plus one end-of-file read covers it
whatever block size the reader uses.

With --name-once, queue file i names kept TIC number i while there is one, and after that a
TIC file that does not exist: every kept TIC file is then named by exactly one line (so a queue
file a run misses leaves its TIC file unprotected), and the keep list still gets one slot per
queue file.
"""

import argparse
import json
import os
import re
import subprocess
import sys

from .common import BenchmarkError, kKeepListName, kMaxNames, kSlotWidth
from .rules import slotOf


def ticName(number):
    return f"T{number:07d}.TIC"


def queueName(index):
    return f"Q-{index:05d}.OUT"


def queueLines(index, ticLine):
    node = 1000 + index
    lines = [
        f";Q {index:05d} 2:250/{node}",
        f"ADDR 2:250/{node}",
        "FLAVOR NORMAL",
        f"FILE {index:08X}.PKT",
        f"FILE {index % 97:08d}.MO{index % 10}",
        "SEND ARCmail",
        "SIZE 4096",
        f"DATE {index % 28 + 1:02d}-03-94",
        "TIME 02:10",
        ticLine,
        "KFS YES",
        f"FILE NODEDIFF.{index % 365:03d}",
        "HOLD NO",
        f"PRIO {index % 5}",
        "TRIES 0",
        f"AREA FIDO-{index % 40:03d}",
        "ORIGIN 2:250/1",
        "PWD SECRET",
        "; end of record",
    ]
    if index % 7 == 0:
        # Lower case names no TIC file: the marker is matched byte for byte.
        lines.append(f"NOTE t{index:07d}.tic")
    else:
        lines.append("NOTE none")
    return lines


def ticContent(name):
    return f"Area FIDO-FILES\r\nFile {name}\r\nOrigin 2:250/1\r\n".encode()


def makeWorkload(root, queueCount=kMaxNames, ticCount=kMaxNames, linesPerFile=20,
                 nameOnce=False):
    """Write the workload under root (see the module's text); gives its summary."""
    if not (1 <= queueCount <= kMaxNames and 2 <= ticCount <= kMaxNames and linesPerFile >= 1):
        raise ValueError(f"counts must be 1..{kMaxNames} queue files and 2..{kMaxNames} TIC "
                         "files, and at least one line per queue file")
    root = os.path.abspath(root)
    queueDir = os.path.join(root, "queue")
    os.makedirs(queueDir, exist_ok=True)
    if os.listdir(queueDir):
        raise ValueError(f"{queueDir} is not empty")

    keptNumbers = list(range(1, ticCount + 1, 2))
    orphanNumbers = list(range(2, ticCount + 1, 2))

    keepList = bytearray()
    largest = queueBytes = 0
    namedKept = set()
    for index in range(1, queueCount + 1):
        if not nameOnce:
            kept = ticName(keptNumbers[(index - 1) % len(keptNumbers)])
        elif index <= len(keptNumbers):
            kept = ticName(keptNumbers[index - 1])
        else:
            kept = ticName(ticCount + index)  # above every TIC file there is
        namedKept.add(kept)
        lines = queueLines(index, f"FILE {kept}")
        # Fewer lines than the template: keep the TIC line; more: pad with plain records.
        if linesPerFile < len(lines):
            lines = [line for line in lines if ".TIC" in line] + \
                [line for line in lines if ".TIC" not in line][:linesPerFile - 1]
        while len(lines) < linesPerFile:
            lines.append(f"XTRA {len(lines):04d}")
        data = ("\r\n".join(lines) + "\r\n").encode("ascii")
        largest = max(largest, len(data))
        queueBytes += len(data)
        with open(os.path.join(queueDir, queueName(index)), "wb") as out:
            out.write(data)
        keepList += slotOf(kept)

    for number in range(1, ticCount + 1):
        with open(os.path.join(queueDir, ticName(number)), "wb") as out:
            out.write(ticContent(ticName(number)))

    # A kept number no queue line reached (more kept numbers than queue files) is an orphan.
    orphanNumbers = sorted(orphanNumbers + [n for n in keptNumbers
                                            if ticName(n) not in namedKept])
    keptNumbers = [n for n in keptNumbers if ticName(n) in namedKept]
    with open(os.path.join(root, "orphans.txt"), "w") as out:
        out.writelines(ticName(n) + "\n" for n in orphanNumbers)
    with open(os.path.join(root, "kept.txt"), "w") as out:
        out.writelines(ticName(n) + "\n" for n in keptNumbers)
    with open(os.path.join(root, "keep-list.bin"), "wb") as out:
        out.write(keepList)
    summary = {
        "queueFiles": queueCount,
        "ticFiles": ticCount,
        "keptNames": queueCount,
        "keptTicFiles": len(keptNumbers),
        "orphans": len(orphanNumbers),
        "linesPerQueueFile": linesPerFile,
        "queueBytes": queueBytes,
        "largestQueueFile": largest,
        "namedOnce": nameOnce,
    }
    with open(os.path.join(root, "workload.json"), "w") as out:
        json.dump(summary, out, indent=2)
        out.write("\n")
    return summary


def readLines(path):
    with open(path) as source:
        return [line.rstrip("\n") for line in source if line.strip()]


def sortedSlots(data):
    return sorted(data[i:i + kSlotWidth] for i in range(0, len(data), kSlotWidth))


class Workload:
    """A workload made by makeWorkload, read back: the names, the sizes, the expected list."""

    def __init__(self, root):
        self.root = root
        self.template = os.path.join(root, "queue")
        with open(os.path.join(root, "workload.json")) as source:
            self.info = json.load(source)
        self.orphansPath = os.path.join(root, "orphans.txt")
        self.orphans = set(readLines(self.orphansPath))
        self.kept = set(readLines(os.path.join(root, "kept.txt")))
        with open(os.path.join(root, "keep-list.bin"), "rb") as source:
            self.keepList = source.read()
        self.queueNames = {n for n in os.listdir(self.template) if n.startswith("Q-")}
        self.queueSizes = [os.path.getsize(os.path.join(self.template, n))
                           for n in self.queueNames]

    @classmethod
    def make(cls, root, queueCount, ticCount, linesPerFile=20, nameOnce=False):
        makeWorkload(root, queueCount, ticCount, linesPerFile, nameOnce)
        return cls(root)

    @property
    def queueCount(self):
        return len(self.queueNames)

    @property
    def keptCount(self):
        return len(self.keepList) // kSlotWidth

    @property
    def ticCount(self):
        return len(self.orphans) + len(self.kept)

    @property
    def orphanCount(self):
        return len(self.orphans)

    def copyTo(self, destination):
        # cp -a keeps the copy cheap; the copy is what the run then changes.
        subprocess.run(["cp", "-a", self.template, destination], check=True)

    def shownLines(self):
        """Lines a full run shows: banner 3, queue count, one per queue file, kept name and
        deletion, totals 3."""
        return 3 + 1 + self.queueCount + self.keptCount + self.orphanCount + 3


# ---------------------------------------------------------------------------------------------
# What a correct run leaves


def integerText(value):
    return (" " if value >= 0 else "-") + str(abs(value)) + " "


def checkDirectory(workload, directory, keepListExpected, stdoutPath=None):
    """The problems that make directory not what a correct run leaves; [] when it is."""
    present = set(os.listdir(directory))
    problems = []
    survivors = sorted(workload.orphans & present)
    if survivors:
        problems.append(f"{len(survivors)} orphans remain (e.g. {survivors[0]})")
    lostKept = sorted(workload.kept - present)
    if lostKept:
        problems.append(f"{len(lostKept)} kept TIC files are gone (e.g. {lostKept[0]})")
    lostQueue = sorted(workload.queueNames - present)
    if lostQueue:
        problems.append(f"{len(lostQueue)} queue files are gone (e.g. {lostQueue[0]})")
    expectedExtra = {kKeepListName} if keepListExpected else set()
    strangers = sorted(present - workload.queueNames - workload.kept - workload.orphans -
                       expectedExtra)
    if strangers:
        problems.append(f"unexpected entries: {strangers[:3]}")
    if keepListExpected:
        keepPath = os.path.join(directory, kKeepListName)
        if not os.path.exists(keepPath):
            problems.append("no keep-list file")
        else:
            with open(keepPath, "rb") as source:
                keepList = source.read()
            if len(keepList) != len(workload.keepList):
                problems.append(f"keep-list file has {len(keepList)} bytes, "
                                f"expected {len(workload.keepList)}")
            elif sortedSlots(keepList) != sortedSlots(workload.keepList):
                problems.append("keep-list file holds other slots than the queue names")
    if stdoutPath is not None:
        problems += checkStream(workload, stdoutPath)
    return problems


def checkStream(workload, stdoutPath):
    """The problems of a run's plain report against the workload; [] when it is right."""
    with open(stdoutPath, "rb") as source:
        text = source.read().decode("latin-1")
    problems = []
    lines = text.split("\r\n")
    expectedTotals = [
        "  Total Tics          = " + integerText(workload.ticCount) + " " * 10,
        "  Number Deleted      = " + integerText(workload.orphanCount),
        "  Number of Tics Kept = " + integerText(workload.keptCount),
    ]
    if lines[-4:-1] != expectedTotals or lines[-1] != "":
        problems.append(f"stream does not end with the totals: {lines[-4:]!r}")
    deleted = {line[len("DELETING TIC File "):].rstrip(" ")
               for line in lines if line.startswith("DELETING TIC File ")}
    if deleted != workload.orphans:
        problems.append(f"stream shows {len(deleted)} deletions, not the {workload.orphanCount}"
                        " orphans")
    processed = sum(1 for line in lines if line.startswith("Processing Queue Record "))
    keeping = sum(1 for line in lines if line.startswith("Keeping TIC File "))
    if processed != workload.queueCount or keeping != workload.keptCount:
        problems.append(f"stream shows {processed} queue records and {keeping} kept names")
    return problems


def requireCorrect(workload, directory, keepListExpected, stdoutPath=None, label="run"):
    problems = checkDirectory(workload, directory, keepListExpected, stdoutPath)
    if problems:
        raise BenchmarkError(f"{label} in {directory} is wrong: " + "; ".join(problems))


def readReport(path):
    """The lines of a plain report and its totals by name ({"Number Deleted": 3, ...})."""
    try:
        with open(path, "rb") as source:
            lines = source.read().decode("latin-1").split("\r\n")
    except OSError:
        return [], {}
    totals = {}
    for line in lines:
        match = re.match(r"^  (\w[\w ]*?) += +(-?\d+) ", line)
        if match:
            totals[match.group(1)] = int(match.group(2))
    return lines, totals


# ---------------------------------------------------------------------------------------------


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="make-workload",
        description="Build the largest queue directory a cleaning run accepts, plus what a "
                    "checker needs to know.",
        epilog="See the text at the top of bench/tikbench/workload.py for what DIR holds.")
    parser.add_argument("dir", help="directory to create (must not exist yet, or be empty)")
    parser.add_argument("--queue-files", type=int, default=kMaxNames)
    parser.add_argument("--tic-files", type=int, default=kMaxNames)
    parser.add_argument("--lines", type=int, default=20, help="lines per queue file (at least 1)")
    parser.add_argument("--name-once", action="store_true",
                        help="name every kept TIC file by exactly one queue line")
    args = parser.parse_args(argv)
    try:
        summary = makeWorkload(args.dir, args.queue_files, args.tic_files, args.lines,
                               args.name_once)
    except ValueError as error:
        parser.error(str(error))
    print(json.dumps(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
