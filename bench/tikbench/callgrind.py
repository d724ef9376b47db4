"""Instruction counts of one run under valgrind's callgrind.

callgrind counts the instructions the process executes, so the same binary on the same input
gives the same count from run to run, unlike a time: a change of a few per cent in the
program's own work shows plainly. The count covers the whole process, the loader and the C
library included."""

import os
import re
import shutil
import subprocess

from .common import BenchmarkError


def wrapper(profilePath):
    # The log goes to a file of its own: on the pty route it would otherwise land on the screen
    # the run draws.
    return [shutil.which("valgrind") or "valgrind", "--tool=callgrind",
            f"--callgrind-out-file={profilePath}", f"--log-file={profilePath}.log", "--"]


def totalInstructions(profilePath):
    """The Ir total of a callgrind output file."""
    with open(profilePath, errors="replace") as source:
        for line in source:
            match = re.match(r"^(?:summary|totals):\s+(\d+)", line)
            if match:
                return int(match.group(1))
    raise BenchmarkError(f"{profilePath} holds no instruction total")


def instructionsOfRun(bench, variant, route=None):
    """Instructions of one run of variant on a fresh copy (checked like every run)."""
    # The loader's count moves by a few instructions with the length of the path of the
    # current directory (valgrind places the client's start-up data by it), so every counted
    # run gets a directory name of the same length.
    directory = bench.freshDirectory("callgrind")
    profilePath = directory + ".callgrind"
    bench.settle()
    bench.run(variant, directory, wrapper=wrapper(profilePath), route=route)
    bench.discard(directory)
    count = totalInstructions(profilePath)
    if not bench.args.keep:
        for path in (profilePath, profilePath + ".log"):
            if os.path.exists(path):
                os.remove(path)
    return count


def topFunctions(bench, count=25):
    """Lines of callgrind_annotate for the count functions with the highest own cost in (a)."""
    directory = bench.freshDirectory("callgrind")
    profilePath = directory + ".callgrind"
    bench.settle()
    bench.run("a", directory, wrapper=wrapper(profilePath))
    bench.discard(directory)
    annotate = subprocess.run(["callgrind_annotate", "--inclusive=no", "--auto=no", profilePath],
                              capture_output=True, text=True)
    if annotate.returncode != 0:
        return ["callgrind_annotate failed: " + annotate.stderr.strip()[:500]]
    lines = annotate.stdout.splitlines()
    shown = [line.strip() for line in lines if "PROGRAM TOTALS" in line]
    start = next((i for i, line in enumerate(lines) if "file:function" in line), None)
    if start is not None:
        shown += [line.strip()[:160] for line in lines[start + 1:]
                  if line.strip() and not line.startswith("-")][:count]
    if bench.args.keep:
        shown.append(f"profile: {profilePath}")
    return shown
