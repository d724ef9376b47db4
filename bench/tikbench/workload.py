"""The workload: a queue directory of a chosen size, written with the lists of what its lines
name, so that nothing downstream reads a queue file to know what a correct run leaves.

DIR/queue/         Q-00001.OUT ... and T0000001.TIC ..., nothing else
DIR/lines.txt      "Q-00001.OUT T0000001.TIC": each queue file and the name its TIC line gives
DIR/orphans.txt    the TIC files no line names (every even-numbered one), one a line
DIR/kept.txt       the TIC files a line names
DIR/workload.json  the counts

A queue file has 20 CR LF lines (under 512 bytes), one of them "FILE T0000nnn.TIC": queue file i
names kept TIC number ((i - 1) mod kept) + 1, so by default the names total 5,461, the most a
run accepts. Every seventh file also has a line "NOTE t0000nnn.tic" in lower case, which names
nothing where letter case tells files apart (the Linux build, on a directory that keeps case),
but keeps T0000nnn.TIC where it does not (the Windows build): the lists are for the former.
With --name-once, queue file i names kept TIC number i while there is one, and after that a
TIC file that does not exist: every kept TIC file is then named by exactly one line."""

import argparse
import json
import os
import re
import subprocess

from .common import kKeepListName, kMaxNames


def ticName(number):
    return f"T{number:07d}.TIC"


def queueLines(index, ticLine):
    node = 1000 + index
    return [f";Q {index:05d} 2:250/{node}", f"ADDR 2:250/{node}", "FLAVOR NORMAL",
            f"FILE {index:08X}.PKT", f"FILE {index % 97:08d}.MO{index % 10}", "SEND ARCmail",
            "SIZE 4096", f"DATE {index % 28 + 1:02d}-03-94", "TIME 02:10", ticLine, "KFS YES",
            f"FILE NODEDIFF.{index % 365:03d}", "HOLD NO", f"PRIO {index % 5}", "TRIES 0",
            f"AREA FIDO-{index % 40:03d}", "ORIGIN 2:250/1", "PWD SECRET", "; end of record",
            f"NOTE t{index:07d}.tic" if index % 7 == 0 else "NOTE none"]


def makeWorkload(root, queueCount=kMaxNames, ticCount=kMaxNames, nameOnce=False):
    """Write the workload under root (see the module's text); gives its counts."""
    if not (1 <= queueCount <= kMaxNames and 2 <= ticCount <= kMaxNames):
        raise ValueError(f"counts must be 1..{kMaxNames} queue files and 2..{kMaxNames} TIC "
                         "files")
    os.makedirs(os.path.join(root, "queue"), exist_ok=True)
    if os.listdir(os.path.join(root, "queue")):
        raise ValueError(f"{root}/queue is not empty")

    def write(name, data):
        with open(os.path.join(root, name), "wb") as out:
            out.write(data)

    keptNumbers = range(1, ticCount + 1, 2)
    named = []
    for index in range(1, queueCount + 1):
        if not nameOnce:
            kept = ticName(keptNumbers[(index - 1) % len(keptNumbers)])
        else:  # past the kept numbers, a name above every TIC file there is
            kept = ticName(keptNumbers[index - 1] if index <= len(keptNumbers)
                           else ticCount + index)
        named.append((f"Q-{index:05d}.OUT", kept))
        write(f"queue/{named[-1][0]}", ("\r\n".join(queueLines(index, f"FILE {kept}")) +
                                        "\r\n").encode())
    tics = [ticName(number) for number in range(1, ticCount + 1)]
    for name in tics:
        write(f"queue/{name}", f"Area FIDO-FILES\r\nFile {name}\r\nOrigin 2:250/1\r\n".encode())
    names = {name for _, name in named}
    for listName, lines in [("lines.txt", [f"{q} {name}" for q, name in named]),
                            ("orphans.txt", [n for n in tics if n not in names]),
                            ("kept.txt", [n for n in tics if n in names])]:
        write(listName, "".join(line + "\n" for line in lines).encode())
    sizes = [os.path.getsize(os.path.join(root, "queue", q)) for q, _ in named]
    counts = {"queueFiles": queueCount, "ticFiles": ticCount, "keptNames": len(named),
              "orphans": ticCount - len(names & set(tics)), "queueBytes": sum(sizes),
              "largestQueueFile": max(sizes)}
    write("workload.json", json.dumps(counts).encode())
    return counts


def readList(path):
    with open(path) as source:
        return source.read().splitlines()


class Workload:
    """A workload made by makeWorkload, read back from its lists."""

    def __init__(self, root):
        self.root = root
        self.template = os.path.join(root, "queue")
        with open(os.path.join(root, "workload.json")) as source:
            self.info = json.load(source)
        self.linesPath = os.path.join(root, "lines.txt")
        self.orphansPath = os.path.join(root, "orphans.txt")
        self.lines = [tuple(line.split(" ", 1)) for line in readList(self.linesPath)]
        self.queueNames = {queueFile for queueFile, _ in self.lines}
        self.orphans = set(readList(self.orphansPath))
        self.kept = set(readList(os.path.join(root, "kept.txt")))
        # A name slot is the name and spaces after it, 12 bytes in all.
        self.slots = sorted(name.encode().ljust(12) for _, name in self.lines)

    @classmethod
    def make(cls, root, queueCount=kMaxNames, ticCount=kMaxNames, nameOnce=False):
        makeWorkload(root, queueCount, ticCount, nameOnce)
        return cls(root)

    def copyTo(self, destination):
        subprocess.run(["cp", "-a", self.template, destination], check=True)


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


def problemsOf(workload, directory, stdoutPath=None):
    """What makes directory, and the report at stdoutPath, other than a correct run leaves
    them; [] when they are right."""
    present = set(os.listdir(directory))
    problems = [f"{len(names)} {what} (e.g. {sorted(names)[0]})" for what, names in [
        ("orphans remain", workload.orphans & present),
        ("kept TIC files are gone", workload.kept - present),
        ("queue files are gone", workload.queueNames - present),
        ("unexpected entries", present - workload.queueNames - workload.kept - workload.orphans
         - {kKeepListName})] if names]
    try:
        with open(os.path.join(directory, kKeepListName), "rb") as source:
            keepList = source.read()
        # The run follows the directory's order, the lists their names' order.
        if sorted(keepList[i:i + 12] for i in range(0, len(keepList), 12)) != workload.slots:
            problems.append(f"the keep list ({len(keepList)} bytes) holds other slots than "
                            "lines.txt names")
    except OSError as error:
        problems.append(f"no keep list: {error.strerror}")
    if stdoutPath is None:
        return problems
    lines, totals = readReport(stdoutPath)
    expected = {"Total Tics": workload.info["ticFiles"], "Number Deleted": len(workload.orphans),
                "Number of Tics Kept": len(workload.lines)}
    if totals != expected or lines[-1:] != [""]:
        problems.append(f"the report's totals are {totals}, not {expected}")
    deleted = {line[18:].rstrip(" ") for line in lines if line.startswith("DELETING TIC File ")}
    if deleted != workload.orphans:
        problems.append(f"the report shows {len(deleted)} deletions, not the orphans")
    shown = [sum(1 for line in lines if line.startswith(prefix))
             for prefix in ("Processing Queue Record ", "Keeping TIC File ")]
    if shown != [len(workload.queueNames), len(workload.lines)]:
        problems.append(f"the report shows {shown[0]} queue records and {shown[1]} kept names")
    return problems


def main(argv=None):
    parser = argparse.ArgumentParser(prog="make-workload", description=__doc__.splitlines()[0])
    parser.add_argument("dir", help="directory to create (must not exist yet, or be empty)")
    parser.add_argument("--queue-files", type=int, default=kMaxNames)
    parser.add_argument("--tic-files", type=int, default=kMaxNames)
    parser.add_argument("--name-once", action="store_true",
                        help="name every kept TIC file by exactly one queue line")
    args = parser.parse_args(argv)
    try:
        print(json.dumps(makeWorkload(os.path.abspath(args.dir), args.queue_files,
                                      args.tic_files, args.name_once)))
    except ValueError as error:
        parser.error(str(error))
    return 0
