"""What every part of the benchmark shares: the program's fixed names and sizes, where things
are, and the one error that stops a measurement."""

import os

kPackageDir = os.path.dirname(os.path.abspath(__file__))
kBenchDir = os.path.dirname(kPackageDir)
kRepoRoot = os.path.dirname(kBenchDir)

kKeepListName = "Tiksweep.$$$"
kSlotWidth = 12
kBlockSize = 512
kMaxNames = 5461


class BenchmarkError(Exception):
    """A measurement that cannot go on: a wrong run, a missing tool, a hung process."""


def defaultBinary():
    """The program as the default preset builds it."""
    # The executable has stood at the top of the build tree and in its src/ directory; take
    # whichever this tree has, so the benchmark needs no argument either way.
    candidates = [os.path.join(kRepoRoot, "build", "tiksweep"),
                  os.path.join(kRepoRoot, "build", "src", "tiksweep")]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return candidate
    return candidates[0]


def isExecutable(path):
    return os.path.isfile(path) and os.access(path, os.X_OK)


def requireExecutable(parser, path):
    path = os.path.abspath(path)
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        parser.error(f"{path} is not an executable file (build it, or name the binary)")
    return path
