"""run-benchmark: a full cleaning run on the largest workload against the floor: times,
instructions, system calls per kind, and how the instructions grow with the queue. Every run is
checked afterwards against what the workload's lists say, so a fast wrong run cannot look good;
see bench/README.md."""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

from .common import (BenchmarkError, defaultBinary, kBenchDir, kMaxNames, median, printTable,
                     ratio, requireExecutable, verdict)
from .runner import Bench, kVariantTitles, timeRepetitions
from .workload import Workload

kLinearitySizes = (1000, 2000, 4000, 5461)
kKinds = {"directory reads": "getdents64 getdents", "opens": "open openat openat2 creat",
          "reads": "read pread64 readv preadv preadv2",
          "writes": "write pwrite64 writev pwritev pwritev2", "closes": "close close_range",
          "unlinks": "unlink unlinkat",
          # Setting a file's times is the other attribute request.
          "stats": "stat lstat fstat newfstatat statx utimensat", "locks": "flock", "others": ""}
kKindOf = {name: kind for kind, names in kKinds.items() for name in names.split()}


def ms(ns):
    return f"{ns / 1e6:.1f}"


def instructionsOf(bench, variant):
    """callgrind's instruction count of one checked run on a fresh copy (its profile, for
    callgrind_annotate, stays beside the copy with --keep)."""
    # The loader's count moves with the length of the current directory's path under valgrind,
    # and every label here has the same length.
    directory = bench.freshDirectory("callgrind")
    profile = directory + ".callgrind"
    bench.settle()
    bench.run(variant, directory, wrapper=[shutil.which("valgrind"), "--tool=callgrind",
                                           f"--callgrind-out-file={profile}",
                                           f"--log-file={profile}.log", "--"])
    bench.discard(directory)
    with open(profile) as source:
        return int(re.search(r"^(?:summary|totals):\s+(\d+)", source.read(), re.M).group(1))


def kindsOfLog(lines):
    """{kind: calls} of an `strace -f -o` log: every call counted once, at the line where it
    starts (a call another process interrupted goes on in a "<... resumed>" line)."""
    counts = collections.Counter(dict.fromkeys(kKinds, 0))
    for line in lines:
        call = re.match(r"^(?:\[pid\s+)?\d+\]?\s+(\w+)\((\d+, (\w+))?", line)
        if call:
            name, command = call.group(1), call.group(3)
            lock = name.startswith("fcntl") and re.fullmatch(r"F_(OFD_)?(SETLKW?|GETLK)(64)?",
                                                              command or "")
            counts["locks" if lock else kKindOf.get(name, "others")] += 1
    return counts


def reportSystemCalls(bench):
    kinds = {}
    for variant in kVariantTitles:
        directory = bench.freshDirectory(f"strace-{variant}")
        log = directory + ".strace"
        bench.settle()
        bench.run(variant, directory, wrapper=[shutil.which("strace"), "-f", "-o", log, "--"])
        bench.discard(directory)
        with open(log, errors="replace") as source:
            kinds[variant] = kindsOfLog(source)
    rows = [[kind] + [f"{kinds[v][kind]:,}" for v in kVariantTitles] +
            [ratio(kinds["a"][kind], kinds["cg"][kind])] for kind in kKinds]
    totals = {v: sum(kinds[v].values()) for v in kVariantTitles}
    rows.append(["total"] + [f"{totals[v]:,}" for v in kVariantTitles] +
                [ratio(totals["a"], totals["cg"], 3)])
    print("\nSystem calls per kind (strace -f, one run each):")
    printTable(rows, ["kind", "(a)", "(b)", "(cg)", "a/cg"], indent="  ")


def solveLeastSquares(rows, values):
    """Coefficients x minimising |rows x - values| (normal equations; a few rows only)."""
    n = len(rows[0])
    matrix = [[sum(r[i] * r[j] for r in rows) for j in range(n)] +
              [sum(r[i] * v for r, v in zip(rows, values))] for i in range(n)]
    for column in range(n):
        pivot = max(range(column, n), key=lambda r: abs(matrix[r][column]))
        matrix[column], matrix[pivot] = matrix[pivot], matrix[column]
        for r in range(n):
            if r != column:
                factor = matrix[r][column] / matrix[column][column]
                matrix[r] = [a - factor * b for a, b in zip(matrix[r], matrix[column])]
    return [matrix[i][n] / matrix[i][i] for i in range(n)]


def reportLinearity(bench):
    points = []
    for size in kLinearitySizes:
        bench.workload = Workload.make(os.path.join(bench.workRoot, f"linearity-{size}"), size,
                                       size)
        # Each orphan is held against every slot of the keep list.
        pairs = len(bench.workload.orphans) * len(bench.workload.lines)
        points.append((size, instructionsOf(bench, "a"), pairs))
        bench.discard(bench.workload.root)
    a, b, c = solveLeastSquares([[1, n, p] for n, _, p in points], [i for _, i, _ in points])
    worst = max(abs(i - (a + b * n + c * p)) / i for n, i, p in points)
    print("\nLinearity of (a), callgrind: N queue files and N TIC files, half of them orphans")
    printTable([[f"{n:,}", f"{i:,}", f"{round(i / (2 * n)):,}", f"{p:,}",
                 f"{100 * c * p / i:.0f} %", f"{round((i - a - c * p) / (2 * n)):,}"]
                for n, i, p in points],
               ["N", "instructions", "per file", "orphan x slot pairs", "search share",
                "per file, less start-up and search"], indent="  ")
    print(f"  fit: instructions = A + B x N + C x pairs: A = {round(a):,} (start-up), "
          f"B = {round(b):,} per N, C = {c:.2f} per pair (the kept files' shorter searches "
          f"grow the same way and are folded in); largest misfit {100 * worst:.2f} %")


def parseArguments(argv):
    parser = argparse.ArgumentParser(prog="run-benchmark", description="Benchmark a full "
                                     "cleaning run; see bench/README.md.")
    add = parser.add_argument
    add("binary", nargs="?", default=defaultBinary(),
        help="the program to measure (default: the default preset's build)")
    add("--reps", type=int, default=7, help="timed repetitions (default 7)")
    add("--workdir", help="where the scratch directory goes (default $TMPDIR)")
    add("--keep", action="store_true", help="keep the scratch directory: runs, traces, profiles")
    add("--no-strace", action="store_true", help="skip the system calls")
    add("--no-instructions", action="store_true", help="skip every callgrind run")
    add("--no-linearity", action="store_true", help="skip the runs at N = 1,000 ... 5,461")
    add("--term", default="xterm-256color", help="TERM for the runs")
    add("--timeout", type=float, default=120.0, help="seconds before a run counts as hung")
    add("--queue-files", type=int, default=kMaxNames, help=argparse.SUPPRESS)
    add("--tic-files", type=int, default=kMaxNames, help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    args.binary = requireExecutable(parser, args.binary)
    if args.reps < 1:
        parser.error("--reps must be at least 1")
    needed = ["cc", "cp", "sync"] + ([] if args.no_strace else ["strace"]) + \
        ([] if args.no_instructions else ["valgrind"])
    missing = [tool for tool in needed if shutil.which(tool) is None]
    if missing:
        parser.error("missing tools: " + ", ".join(missing) +
                     " (--no-strace and --no-instructions do without strace and valgrind)")
    return args


def main(argv=None):
    args = parseArguments(argv)
    workRoot = tempfile.mkdtemp(prefix="tiksweep-bench-", dir=args.workdir)
    try:
        return benchmark(args, workRoot)
    except BenchmarkError as error:
        print(f"run-benchmark: {error}", file=sys.stderr)
        return 1
    finally:
        if args.keep:
            print(f"Scratch directory kept: {workRoot}")
        else:
            shutil.rmtree(workRoot, ignore_errors=True)


def benchmark(args, workRoot):
    workload = Workload.make(os.path.join(workRoot, "workload"), args.queue_files,
                             args.tic_files)
    floorPath = os.path.join(workRoot, "io-floor")
    subprocess.run(["cc", "-O2", "-o", floorPath, os.path.join(kBenchDir, "io_floor.c")],
                   check=True)
    bench = Bench(args, workload, workRoot, floorPath)
    info = workload.info
    fileSystem = subprocess.run(["stat", "-f", "-c", "%T", workRoot], capture_output=True,
                                text=True).stdout.strip()
    print(f"Binary:   {args.binary}\nWorkload: {info['queueFiles']} queue files "
          f"({info['queueBytes']} bytes in all, largest {info['largestQueueFile']}), "
          f"{info['ticFiles']} TIC files, {info['orphans']} orphans, {info['keptNames']} kept "
          f"names\nScratch:  {workRoot} ({fileSystem or 'file system unknown'})\n"
          f"Timing {args.reps} repetitions, fresh copy per run, page cache warm:", flush=True)
    results = timeRepetitions(bench, args.reps)

    instructions = {}
    if not args.no_instructions:
        instructions = {v: instructionsOf(bench, v) for v in kVariantTitles}
        again = instructionsOf(bench, "a")
        repeat = "the same" if again == instructions["a"] else f"NOT THE SAME ({again:,})"
    med = {v: {what: median([getattr(r, what) for r in results[v]])
               for what in ("elapsedNs", "userNs", "systemNs")} for v in kVariantTitles}
    print()
    printTable([[title, ms(med[v]["elapsedNs"]), ms(min(r.elapsedNs for r in results[v])),
                 ms(max(r.elapsedNs for r in results[v])), ms(med[v]["userNs"]),
                 ms(med[v]["systemNs"]), f"{instructions[v]:,}" if instructions else ""]
                for v, title in kVariantTitles.items()],
               ["median wall time", "ms", "min", "max", "user ms", "sys ms", "instructions"])
    if instructions:
        print(f"  instructions: callgrind, whole process; (a) counted again: {repeat}")

    # The runs of one repetition met the same machine, so the target is held to the median of
    # their ratios; on tmpfs the unlinks cost little and the program's own work shows.
    paired = median([a.elapsedNs / cg.elapsedNs for a, cg in zip(results["a"], results["cg"])])
    target = 1.35 if fileSystem != "tmpfs" else 1.15
    a, b, cg = med["a"], med["b"], med["cg"]
    rows = [["a/cg, ratio of the medians", ratio(a["elapsedNs"], cg["elapsedNs"]), "", ""],
            ["a/cg, median of the repetitions' ratios", f"{paired:.2f}", f"<= {target}",
             verdict(paired <= target)],
            # The kernel accounts user and system time in whole ticks: medians only.
            ["user time a/cg", ratio(a["userNs"], cg["userNs"]), "<= 2",
             verdict(a["userNs"] <= 2 * cg["userNs"])],
            ["system time a/cg", ratio(a["systemNs"], cg["systemNs"]), "", ""],
            ["b/a", ratio(b["elapsedNs"], a["elapsedNs"]), "<= 1.1",
             verdict(b["elapsedNs"] <= 1.1 * a["elapsedNs"])]]
    if instructions:
        rows += [["instructions of (a)", f"{instructions['a']:,}", "<= 85,000,000",
                  verdict(instructions["a"] <= 85_000_000)],
                 ["instructions a/cg", ratio(instructions["a"], instructions["cg"], 1), "", ""],
                 ["instructions b/a", ratio(instructions["b"], instructions["a"]), "", ""]]
    print()
    printTable(rows, ["ratio", "value", "target", ""])
    print(f"Terminal output of (b): {median([len(r.output) for r in results['b']]):,.0f} bytes "
          "(median)", flush=True)

    if not args.no_strace:
        reportSystemCalls(bench)
    if not args.no_instructions and not args.no_linearity:
        reportLinearity(bench)  # the last, since it leaves the bench another workload
    return 0
