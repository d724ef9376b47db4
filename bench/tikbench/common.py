"""What the benchmark and the soak share: where things are, the one error that stops a
measurement, and the tables they print."""

import os
import statistics
import sys

kBenchDir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
kRepoRoot = os.path.dirname(kBenchDir)
kKeepListName = "Tiksweep.$$$"
kMaxNames = 5461


class BenchmarkError(Exception):
    """A measurement that cannot go on: a wrong run, a missing tool, a hung process."""


def defaultBinary():
    # The executable has stood at the top of the build tree and in its src/ directory.
    candidates = [os.path.join(kRepoRoot, "build", "tiksweep"),
                  os.path.join(kRepoRoot, "build", "src", "tiksweep")]
    return next((path for path in candidates if os.path.isfile(path)), candidates[0])


def requireExecutable(parser, path):
    path = os.path.abspath(path)
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        parser.error(f"{path} is not an executable file (build it, or name the binary)")
    return path


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio(top, bottom, digits=2):
    return f"{top / bottom:.{digits}f}" if bottom else "-"


def verdict(ok):
    return "met" if ok else "MISSED"


def printTable(rows, headers, indent=""):
    """The first column left-aligned, the others right-aligned."""
    cells = [[str(cell) for cell in row] for row in [headers] + rows]
    widths = [max(len(row[i]) for row in cells) for i in range(len(headers))]

    def line(row):
        return indent + "  ".join(cell.ljust(widths[0]) if i == 0 else cell.rjust(widths[i])
                                  for i, cell in enumerate(row)).rstrip()

    print(line(cells[0]))
    print(indent + "  ".join("-" * width for width in widths))
    for row in cells[1:]:
        print(line(row))
    sys.stdout.flush()
