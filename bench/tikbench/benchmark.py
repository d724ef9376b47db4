"""run-benchmark: a full cleaning run on the largest workload, against the floor and a shell
pipeline: times, instruction counts, system calls per kind, and how the instructions grow with
the size of the queue.

    bench/run-benchmark [BINARY] [--reps N] [--workdir DIR] [--keep] [--callgrind] ...

See bench/README.md for what each figure means. Every run gets a fresh copy of one template
directory (made outside the timing) and is checked afterwards: the orphans are gone, every kept
TIC file and every queue file is still there, and for the program and the floor also the
keep-list file and the report; a wrong run stops the benchmark, so a fast wrong run cannot look
good."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from . import callgrind, floor, strace
from .common import BenchmarkError, defaultBinary, isExecutable, kMaxNames
from .report import grouped, median, ms, printTable, ratio, signed, verdict
from .rules import slotComparisons
from .runner import Bench, harnessOverhead, kVariants, kVariantTitles, timeRepetitions
from .workload import Workload

kLinearitySizes = (1000, 2000, 4000, 5461)


def out(text=""):
    print(text, flush=True)


# ---------------------------------------------------------------------------------------------
# System calls


def straceTool():
    # By its path: the runs get no PATH of their own.
    return shutil.which("strace") or "strace"


def traceRun(bench, variant, route, stringSize=0):
    """The calls of one run of variant under strace -f -y, and the run's directory."""
    directory = bench.freshDirectory(f"strace-{variant}-{route}")
    tracePath = directory + ".trace"
    bench.settle()
    bench.run(variant, directory, route=route,
              wrapper=[straceTool(), "-f", "-y", "-s", str(stringSize), "-o", tracePath, "--"])
    calls = strace.parseLogFile(tracePath)
    bench.discard(directory)
    if not bench.args.keep:
        os.remove(tracePath)
    return calls, directory


def summaryRun(bench):
    """{syscall: calls} of one run of (a) under strace -c -f."""
    directory = bench.freshDirectory("strace-c")
    summaryPath = directory + ".strace-c"
    bench.settle()
    bench.run("a", directory, wrapper=[straceTool(), "-c", "-f", "-U", "calls,errors,name",
                                       "-o", summaryPath, "--"])
    bench.discard(directory)
    return {name: calls for name, (calls, _) in strace.parseSummaryFile(summaryPath).items()}


def byTarget(attributed, kind):
    parts = sorted(((target, count) for (k, target), count in attributed.items() if k == kind),
                   key=lambda item: -item[1])
    return ", ".join(f"{target} {count}" for target, count in parts)


def callsByName(calls, kind):
    counts = strace.countCalls([c for c in calls if c.kind() == kind])
    return ", ".join(f"{n} {c}" for n, c in sorted(counts.items(), key=lambda i: (-i[1], i[0])))


class RouteTrace:
    """One route traced three times, each run on its own copy: the program, the floor, and
    the floor with the guards."""

    def __init__(self, bench, route):
        self.route = route
        self.program = "a" if route == "file" else "b"
        # The terminal route keeps enough of each string to tell a cursor placement.
        self.programCalls, programDir = traceRun(bench, self.program, route,
                                                 64 if route == "pty" else 0)
        self.floorCalls, floorDir = traceRun(bench, "c", route)
        self.guardCalls, guardDir = traceRun(bench, "cg", route)
        consolePaths = (programDir + ".stdout", floorDir + ".stdout", guardDir + ".stdout")
        self.programBy = strace.attribute(self.programCalls, programDir, consolePaths)
        self.floorBy = strace.attribute(self.floorCalls, floorDir, consolePaths)
        self.guardBy = strace.attribute(self.guardCalls, guardDir, consolePaths)

    def printTable(self):
        title = ("stream route, stdout to a file" if self.route == "file"
                 else "terminal route, pty 80x25")
        out(f"\nSystem calls per kind, {title}: strace -f -y, one run each")
        programKinds = strace.countKinds(self.programCalls)
        floorKinds = strace.countKinds(self.floorCalls)
        guardKinds = strace.countKinds(self.guardCalls)
        rows = []
        for kind in strace.kKinds:
            have, need, guarded = programKinds[kind], floorKinds[kind], guardKinds[kind]
            rows.append([kind, grouped(have), grouped(need), ratio(have, need),
                         signed(guarded - need), grouped(guarded),
                         byTarget(self.programBy, kind)])
        total, floorTotal = sum(programKinds.values()), sum(floorKinds.values())
        guardTotal = sum(guardKinds.values())
        rows.append(["total", grouped(total), grouped(floorTotal), ratio(total, floorTotal, 3),
                     signed(guardTotal - floorTotal), grouped(guardTotal), ""])
        p = self.program
        printTable(rows, ["kind", f"({p})", "floor", f"{p}/floor", "guards", "floor+guards",
                          f"({p}) by what it touched"], indent="  ")
        out(f"  target: ({p}) within 10% of the floor in total: "
            f"{verdict(total <= 1.10 * floorTotal)} ({total / floorTotal:.3f})")
        out(f"  others of ({p}): " + callsByName(self.programCalls, "others"))
        out("  others of the floor: " + callsByName(self.floorCalls, "others"))

    def printStatement(self, workload):
        """The floor stated call by call, and whether the floor program keeps to it."""
        listings = 4
        getdents = sum(1 for call in self.floorCalls if call.kind() == "directory reads")
        base, guards = floor.statement(workload, getdents // listings)
        floorWork = floor.workCounts(self.floorBy)
        guardWork = floor.workCounts(self.guardBy)
        guardDelta = {kind: guardWork.get(kind, 0) - floorWork.get(kind, 0)
                      for kind in set(guardWork) | set(floorWork)}
        out("\nThe floor it compares to (bench/io_floor.c, measured on the same workload):")
        for kind in strace.kKinds:
            calls, why = base[kind]
            out(f"  {kind:16} {calls:7,}  {why}")
        startup = floor.startupCounts(self.floorBy)
        out(f"  {'start-up':16} {sum(startup.values()):7,}  what the loader and the C library "
            "ask before main (" + ", ".join(f"{k} {startup[k]}" for k in strace.kKinds
                                             if startup.get(k)) + ")")
        out("  with the coming guards (cg), once per run and per file:")
        for kind in strace.kKinds:
            if kind in guards:
                calls, why = guards[kind]
                out(f"  {kind:16} {signed(calls):>7}  {why}")
        mismatches = floor.differences(base, floorWork)
        guardMismatches = floor.differences(guards, guardDelta)
        if not mismatches and not guardMismatches:
            out("  The floor program's calls are exactly these, with and without the guards.")
        for kind, stated, measured in mismatches:
            out(f"  FLOOR DIFFERS: {kind}: stated {stated}, the floor program made {measured}")
        for kind, stated, measured in guardMismatches:
            out(f"  GUARDS DIFFER: {kind}: stated {stated:+}, the floor program added "
                f"{measured:+}")


def crossCheckSummary(bench, programCalls):
    """strace -c of (a) against its log: the two readings of the same run must agree."""
    summary = summaryRun(bench)
    # strace -c counts a call when it returns: exit_group and a call its process died in are
    # not in its table.
    returned = strace.countCalls([c for c in programCalls if c.finished and
                                  not (c.result is None and c.errno is None)])
    differing = {n: (returned.get(n, 0), summary.get(n, 0)) for n in set(returned) | set(summary)
                 if returned.get(n, 0) != summary.get(n, 0)}
    if differing:
        out("  strace -c -f of (a) differs from its log (log, summary): " +
            ", ".join(f"{n} {a}/{b}" for n, (a, b) in sorted(differing.items())))
    else:
        out(f"  strace -c -f of (a) agrees with its log call for call "
            f"({grouped(sum(summary.values()))} calls that returned)")


def consoleOperations(workload):
    """All console operations of a full run, by kind."""
    q, k, d = workload.queueCount, workload.keptCount, workload.orphanCount
    return {
        "setColors": 2 + 2 * d,
        "clear": 1,
        "moveTo": 1 + q + k + d + 3,
        "write": floor.streamConsoleWrites(workload),
        "endProgram": 1,
    }


def reportTerminalWrites(workload, programCalls):
    """How the writes of (b) to the pty line up with the console operations of the run."""
    out("\nTerminal writes of (b), from the same trace:")
    writes = [call for call in programCalls
              if call.name == "write" and call.result is not None and
              (call.descriptorPath() or "").startswith("/dev/pts/")]
    sizes = [max(call.result, 0) for call in writes]
    # strace shows ESC as \33; a write that is one cursor placement and nothing else changes
    # nothing the user can see.
    cursorOnly = [size for call, size in zip(writes, sizes)
                  if re.fullmatch(r"\\33\[\d+;\d+H", call.firstString() or "")]
    operations = consoleOperations(workload)
    allOps = sum(operations.values())
    outputOps = operations["clear"] + operations["write"] + operations["endProgram"]
    lines = workload.shownLines()
    rows = [
        ["writes to the terminal", grouped(len(sizes))],
        ["bytes written", grouped(sum(sizes))],
        ["console operations (all)", f"{allOps:,}  ("
         + ", ".join(f"{k} {v}" for k, v in operations.items()) + ")"],
        ["writes per console operation", f"{len(sizes) / allOps:.3f}"],
        ["console operations that can change the screen", f"{outputOps:,}  (clear, writes, end)"],
        ["writes per such operation", f"{len(sizes) / outputOps:.3f}"],
        ["writes holding only a cursor placement", f"{len(cursorOnly)}  "
         f"({sum(cursorOnly)} bytes)"],
        ["bytes per write (median / max)",
         f"{median(sizes):.0f} / {max(sizes) if sizes else 0}"],
        ["bytes per progress line", f"{sum(sizes) / lines:.1f}"],
    ]
    printTable(rows, ["", "value"], indent="  ")
    out(f"  target: at most one terminal write per console operation: "
        f"{verdict(len(sizes) <= allOps)}; at most one per operation that can change the "
        f"screen: {verdict(len(sizes) <= outputOps)}")


# ---------------------------------------------------------------------------------------------
# Instructions


def measureInstructions(bench):
    """{variant: instructions} for (a), (b) and the floors, (a) and (b) twice to show the count
    is exact; gives the counts and a note on their repeatability."""
    counts, notes = {}, []
    for variant in ("a", "b", "c", "cg"):
        counts[variant] = callgrind.instructionsOfRun(bench, variant)
    for variant in ("a", "b"):
        again = callgrind.instructionsOfRun(bench, variant)
        if again == counts[variant]:
            notes.append(f"({variant}) {grouped(again)} both times")
        else:
            notes.append(f"({variant}) NOT REPEATABLE: {grouped(counts[variant])} then "
                         f"{grouped(again)}")
    return counts, "measured twice: " + "; ".join(notes)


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


def reportLinearity(args, binary, workRoot, floorPath):
    out("\nLinearity of (a), callgrind: queue files = TIC files = N, half the TIC files "
        "orphans")
    points = []
    for size in kLinearitySizes:
        workload = Workload.make(os.path.join(workRoot, f"linearity-{size}"), size, size)
        bench = Bench(args, workload, binary, workRoot, floorPath)
        # Every copy of one template lists its names in the same order, so a copy of its own
        # shows the order the counted run meets.
        directory = bench.freshDirectory(f"linearity-{size}-order")
        comparisons = slotComparisons(directory)
        bench.discard(directory)
        points.append((size, callgrind.instructionsOfRun(bench, "a"), comparisons))
        if not args.keep:
            shutil.rmtree(workload.root, ignore_errors=True)
    a, b, c = solveLeastSquares([[1, n, k] for n, _, k in points], [i for _, i, _ in points])
    rows = []
    worst = 0.0
    for n, instructions, comparisons in points:
        fitted = a + b * n + c * comparisons
        worst = max(worst, abs(instructions - fitted) / instructions)
        files = 2 * n
        rows.append([f"{n:,}", grouped(instructions), grouped(round(instructions / files)),
                     grouped(comparisons), f"{100 * c * comparisons / instructions:.0f} %",
                     grouped(round((instructions - a - c * comparisons) / files))])
    printTable(rows, ["N", "instructions", "per file", "slot comparisons", "search share",
                      "per file, less start-up and search"], indent="  ")
    out(f"  fit: instructions = A + B x N + C x comparisons with A = {grouped(round(a))} "
        f"(start-up), B = {grouped(round(b))} per N (one queue file and one TIC file), "
        f"C = {c:.2f} per slot comparison; largest misfit {100 * worst:.2f} %")
    out("  (slot comparisons counted by the sweep's rule: each TIC file against the keep list in"
        " order, up to its first equal slot)")


# ---------------------------------------------------------------------------------------------


def parseArguments(argv):
    parser = argparse.ArgumentParser(prog="run-benchmark",
                                     description="Benchmark a full cleaning run.")
    parser.add_argument("binary", nargs="?", default=defaultBinary(),
                        help="the program to measure (default: the default preset's build)")
    parser.add_argument("--reps", type=int, default=7, help="timed repetitions (default 7)")
    parser.add_argument("--workdir", help="where to make the scratch directory (default $TMPDIR)")
    parser.add_argument("--keep", action="store_true",
                        help="keep the scratch directory with every run, trace and capture")
    parser.add_argument("--no-strace", action="store_true", help="skip the system-call counts")
    parser.add_argument("--no-instructions", action="store_true",
                        help="skip every callgrind run (instruction counts and linearity)")
    parser.add_argument("--no-linearity", action="store_true",
                        help="skip the runs at N = 1,000 ... 5,461")
    parser.add_argument("--callgrind", action="store_true",
                        help="also print the costliest functions of (a) by callgrind")
    parser.add_argument("--term", default="xterm-256color", help="TERM for the runs")
    parser.add_argument("--timeout", type=float, default=120.0,
                        help="seconds before a run counts as hung (default %(default)s)")
    parser.add_argument("--queue-files", type=int, default=kMaxNames, help=argparse.SUPPRESS)
    parser.add_argument("--tic-files", type=int, default=kMaxNames, help=argparse.SUPPRESS)
    args = parser.parse_args(argv)

    args.binary = os.path.abspath(args.binary)
    if not isExecutable(args.binary):
        parser.error(f"{args.binary} is not an executable file (build it, or name the binary)")
    if args.reps < 1:
        parser.error("--reps must be at least 1")
    needed = ["cc", "cp", "sync", "grep", "awk", "sort", "find", "xargs", "cat", "rm", "tr"]
    if not args.no_strace:
        needed.append("strace")
    if not args.no_instructions:
        needed.append("valgrind")
    if args.callgrind:
        needed += ["valgrind", "callgrind_annotate"]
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
        if not args.keep:
            print("run-benchmark: rerun with --keep to inspect the directories",
                  file=sys.stderr)
        return 1
    finally:
        if args.keep:
            print(f"\nScratch directory kept: {workRoot}")
        else:
            shutil.rmtree(workRoot, ignore_errors=True)


def benchmark(args, workRoot):
    workload = Workload.make(os.path.join(workRoot, "workload"), args.queue_files,
                             args.tic_files)
    floorPath = floor.build(os.path.join(workRoot, "io-floor"))
    bench = Bench(args, workload, args.binary, workRoot, floorPath)
    info = workload.info
    fileSystem = subprocess.run(["stat", "-f", "-c", "%T", workRoot], capture_output=True,
                                text=True).stdout.strip()

    out(f"Binary:   {args.binary}")
    out(f"Workload: {workload.queueCount} queue files ({info['linesPerQueueFile']} lines, "
        f"{info['queueBytes']} bytes in all, largest {info['largestQueueFile']}), "
        f"{workload.ticCount} TIC files, {workload.orphanCount} orphans, "
        f"{workload.keptCount} kept names")
    out(f"Scratch:  {workRoot} ({fileSystem or 'file system unknown'})")
    out(f"Timing {args.reps} repetitions, fresh copy per run, page cache warm:")

    times, cpu, ptyOutputs = timeRepetitions(bench, args.reps, report=out)
    fileHarness, ptyHarness = harnessOverhead(bench)
    ptyExtra = max(ptyHarness - fileHarness, 0)

    instructions, repeatNote = ({}, "") if args.no_instructions else measureInstructions(bench)
    med = {v: median(times[v]) for v in kVariants}
    bCorrected = med["b"] - ptyExtra
    out()
    rows = []
    for v in kVariants:
        rows.append([kVariantTitles[v], f"{ms(med[v]):.1f}", f"{ms(min(times[v])):.1f}",
                     f"{ms(max(times[v])):.1f}", f"{ms(median([u for u, _ in cpu[v]])):.1f}",
                     f"{ms(median([s for _, s in cpu[v]])):.1f}",
                     grouped(instructions[v]) if v in instructions else ""])
    rows.append(["(b) less the pty harness's own cost", f"{ms(bCorrected):.1f}", "", "", "", "",
                 ""])
    rows.append(["harness around true: to a file / on a pty",
                 f"{ms(fileHarness):.2f} / {ms(ptyHarness):.2f}", "", "", "", "", ""])
    printTable(rows, ["median wall time", "ms", "min", "max", "user ms", "sys ms",
                      "instructions"])
    if repeatNote:
        out(f"  instructions: callgrind, one run each, whole process; {repeatNote}")

    aOverC = med["a"] / med["c"]
    bOverA = bCorrected / med["a"]
    aOverD = med["a"] / med["d"]
    # Within one repetition the runs met the same machine state, so compare them pairwise too.
    aSlowerThanD = sum(1 for a, d in zip(times["a"], times["d"]) if a > d)
    out()
    # The floor that counts is the one with the guards: one status request per queue file and
    # per unmatched TIC file, the lock and the run's start are what a safe run must ask for.
    # The runs of one repetition met the same machine, so the target is held to the median of
    # their ratios; on tmpfs the unlinks cost little and the program's own work shows.
    aOverCg = med["a"] / med["cg"]
    pairedAOverCg = median([a / cg for a, cg in zip(times["a"], times["cg"])])
    onDisk = fileSystem != "tmpfs"
    pairedTarget = 1.35 if onDisk else 1.15
    # User and system time as the kernel accounts them: in whole ticks, so medians only.
    userA, userCg = (median([user for user, _ in cpu[v]]) for v in ("a", "cg"))
    systemA, systemCg = (median([system for _, system in cpu[v]]) for v in ("a", "cg"))
    ratioRows = [
        ["a/cg (against the floor with the guards)", f"{aOverCg:.2f}", "", ""],
        ["a/cg, median of the repetitions' ratios", f"{pairedAOverCg:.2f}",
         f"<= {pairedTarget}" + (" (aim 1.2)" if onDisk else ""),
         verdict(pairedAOverCg <= pairedTarget)],
        ["user time a/cg", ratio(userA, userCg), "<= 2", verdict(userA <= 2 * userCg)],
        ["system time a/cg", ratio(systemA, systemCg), "", ""],
        ["a/c (the floor without them)", f"{aOverC:.2f}", "", ""],
        ["a/c2 (cat + rm as the floor)", f"{med['a'] / med['c2']:.2f}", "", ""],
        ["b/a", f"{bOverA:.2f}", "<= 1.1", verdict(bOverA <= 1.1)],
        ["b/a (harness cost left in)", f"{med['b'] / med['a']:.2f}", "", ""],
        ["a/d", f"{aOverD:.2f}", "on disk: never slower" if onDisk else "(on disk only)",
         verdict(aSlowerThanD == 0) if onDisk else ""],
    ]
    if instructions:
        ratioRows.append(["instructions of (a)", grouped(instructions["a"]), "<= 85,000,000",
                          verdict(instructions["a"] <= 85_000_000)])
        ratioRows.append(["instructions a/c", ratio(instructions["a"], instructions["c"], 1),
                          "", ""])
        ratioRows.append(["instructions b/a", ratio(instructions["b"], instructions["a"], 2),
                          "", ""])
    printTable(ratioRows, ["ratio of medians", "value", "target", ""])
    out(f"  (a) was slower than (d) in {aSlowerThanD} of {len(times['a'])} repetitions")

    ptyBytes = median([len(o) for o in ptyOutputs])
    lines = workload.shownLines()
    out(f"\nTerminal output of (b): {ptyBytes:.0f} bytes for {lines} lines shown "
        f"= {ptyBytes / lines:.1f} bytes per progress line (median of {len(ptyOutputs)} runs)")
    if args.keep and ptyOutputs:
        with open(os.path.join(workRoot, "pty-output.bin"), "wb") as capture:
            capture.write(ptyOutputs[0])

    if not args.no_strace:
        stream = RouteTrace(bench, "file")
        stream.printTable()
        crossCheckSummary(bench, stream.programCalls)
        stream.printStatement(workload)
        terminal = RouteTrace(bench, "pty")
        terminal.printTable()
        reportTerminalWrites(workload, terminal.programCalls)
    if not args.no_instructions and not args.no_linearity:
        reportLinearity(args, args.binary, workRoot, floorPath)
    if args.callgrind:
        out("\nProfile of (a), callgrind (instructions, own cost):")
        for line in callgrind.topFunctions(bench):
            out("  " + line)
    return 0
