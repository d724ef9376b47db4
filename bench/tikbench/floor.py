"""The floor: the least work the program's rules allow, as bench/io_floor.c does it, and the
same least work stated call by call, so that the floor program is itself held to its statement.

The statement counts the calls that touch the run's own things (the queue directory, its files,
the console); what the loader and the C library ask before main is measured, not stated."""

import math
import os
import subprocess

from .common import kBenchDir, kBlockSize, kSlotWidth

kSource = os.path.join(kBenchDir, "io_floor.c")


def build(destination):
    subprocess.run(["cc", "-O2", "-o", destination, kSource], check=True)
    return destination


def streamConsoleWrites(workload):
    """Console calls of a full run that put bytes on the stream, one write each: banner 3,
    the queue count 2, per queue file 2, per kept name 2, per deletion 3, the totals 7."""
    q, k, d = workload.queueCount, workload.keptCount, workload.orphanCount
    return 3 + 2 + 2 * q + 2 * k + 3 * d + 7


def queueFileReads(workload):
    """512-byte blocks of every queue file, and the read that finds each one's end."""
    return sum(math.ceil(size / kBlockSize) + 1 for size in workload.queueSizes)


def statement(workload, directoryReadsPerListing):
    """{kind: (calls, why)} of the floor's work today, and {kind: (calls, why)} of what the
    guards add (negative where they save a call). directoryReadsPerListing is the number of
    getdents64 one opendir/readdir pass over the directory takes, as measured."""
    q, k, d = workload.queueCount, workload.keptCount, workload.orphanCount
    listings, perListing = 4, directoryReadsPerListing
    keepBlocks = math.ceil(k * kSlotWidth / kBlockSize)
    consoleWrites = streamConsoleWrites(workload)
    keepReads = 1 if k else 0
    base = {
        "directory reads": (listings * perListing,
                            f"{listings} listings (Q-*.* counted, then listed; *.TIC counted, "
                            f"then listed) x {perListing} getdents64 of opendir/readdir"),
        "opens": (q + 2 + listings,
                  f"{q} queue files, the keep list twice (written, read back), {listings} "
                  "listings"),
        "reads": (queueFileReads(workload) + keepReads,
                  f"queue files in {kBlockSize}-byte blocks to the end (the last read gives 0 "
                  f"bytes), the keep list in one read"),
        "writes": (consoleWrites + keepBlocks,
                   f"{consoleWrites} console calls with output, one write each; {keepBlocks} "
                   f"keep-list blocks of {kBlockSize} bytes"),
        "closes": (q + 2 + listings, "one per open"),
        "unlinks": (d, "one per orphan"),
        "stats": (listings, "the one fstat opendir makes per listing"),
        "locks": (0, "none"),
        "others": (1, "isatty(1): whether the report goes to a terminal"),
    }
    guards = {
        "directory reads": (perListing, "Q-*.* listed once more, after the TIC files"),
        "opens": (0, "that listing's open; the keep list opened once, not twice"),
        "reads": (0, "the keep list read back by one pread on the locked descriptor"),
        "closes": (0, "as opens"),
        "stats": (1 + 2 + q + d,
                  f"that listing's fstat; futimens and fstat of the keep list (the start); "
                  f"stat(2) of each of the {q} queue files and of each of the {d} orphans"),
        "locks": (1, "flock(2) LOCK_EX on the keep list, held for the whole run"),
        "others": (1, "ftruncate of the keep list, once it is locked"),
    }
    return base, guards


def workCounts(attributed):
    """{kind: calls} of a run's calls that touched the run's own things (not start-up)."""
    counts = {}
    for (kind, target), count in attributed.items():
        if target != "start-up and other":
            counts[kind] = counts.get(kind, 0) + count
    return counts


def startupCounts(attributed):
    counts = {}
    for (kind, target), count in attributed.items():
        if target == "start-up and other":
            counts[kind] = counts.get(kind, 0) + count
    return counts


def differences(stated, measured):
    """[(kind, stated, measured)] where the floor program does not do what is stated."""
    return [(kind, calls, measured.get(kind, 0)) for kind, (calls, _) in stated.items()
            if measured.get(kind, 0) != calls] + \
        [(kind, 0, count) for kind, count in measured.items() if kind not in stated and count]
