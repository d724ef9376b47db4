"""Reading what strace wrote: `strace -c` summaries and `strace -f -o` logs, into counts per
system call and per kind of work.

A log line of `strace -f` is one of

    PID name(args) = result                        a call that completed
    PID name(args <unfinished ...>                 a call another process's line interrupted
    PID <... name resumed>rest) = result           ... and its end
    PID --- SIGCHLD {si_signo=SIGCHLD, ...} ---    a signal delivered (no call)
    PID +++ exited with 0 +++                      the process ended (no call)

with an optional timestamp after the PID (-t, -tt, -ttt), an optional duration at the end (-T)
and, with -y, the path of every descriptor in angle brackets: `read(6</q/Q-1.OUT>, ...)`,
`= 6</q/Q-1.OUT>`. An unfinished call and its resumption are one call, counted once, as
`strace -c` counts it. A call that never resumed (its process was killed inside it) still
happened and is counted, with no result.
"""

import collections
import os
import re

from .common import kKeepListName

# The kinds of work a cleaning run asks of the system, in the order the tables show them.
kKinds = ("directory reads", "opens", "reads", "writes", "closes", "unlinks", "stats", "locks",
          "others")

kCallKinds = {}
for _kind, _names in {
    "directory reads": ("getdents64", "getdents", "readdir"),
    "opens": ("open", "openat", "openat2", "creat"),
    "reads": ("read", "pread64", "readv", "preadv", "preadv2"),
    "writes": ("write", "pwrite64", "writev", "pwritev", "pwritev2"),
    "closes": ("close", "close_range"),
    "unlinks": ("unlink", "unlinkat"),
    # Setting a file's times is the other attribute request, so it counts with the stats.
    "stats": ("stat", "lstat", "fstat", "newfstatat", "fstatat64", "statx", "stat64", "lstat64",
              "fstat64", "oldstat", "oldfstat", "oldlstat", "utimensat", "futimesat", "utimes",
              "utime"),
    "locks": ("flock",),
}.items():
    for _name in _names:
        kCallKinds[_name] = _kind

# fcntl is a lock only for these commands; its other uses (F_GETFD, F_SETFL ...) are not.
kLockCommands = ("F_SETLK", "F_SETLKW", "F_GETLK", "F_OFD_SETLK", "F_OFD_SETLKW", "F_OFD_GETLK",
                 "F_SETLK64", "F_SETLKW64", "F_GETLK64")


def kindOf(name, args=None):
    """The kind of a call; args (the argument text of a log line) settles fcntl."""
    if name in ("fcntl", "fcntl64"):
        arguments = splitArguments(args) if args is not None else []
        if len(arguments) > 1 and arguments[1].strip() in kLockCommands:
            return "locks"
        return "others"
    return kCallKinds.get(name, "others")


def countsByKind(counts):
    """{kind: calls} for {syscall: calls}; every kind is present. Without the arguments an
    fcntl cannot be told apart, so a summary counts every fcntl with the others."""
    byKind = dict.fromkeys(kKinds, 0)
    for name, count in counts.items():
        byKind[kindOf(name)] += count
    return byKind


# ---------------------------------------------------------------------------------------------
# strace -c


def parseSummary(text):
    """{syscall: (calls, errors)} from the table of `strace -c` (any -U column choice).

    With more than one personality (32- and 64-bit calls) strace prints one table each; their
    counts are added. The "total" row is left out."""
    counts = {}
    columns = None
    for line in text.splitlines():
        fields = line.split()
        if not fields:
            continue
        if "syscall" in fields and "calls" in fields:
            # "% time" is two words in the header and one number in a row.
            columns = [f for f in fields if f != "%"]
            continue
        if columns is None or set(line.strip()) <= set("- "):
            continue
        if not re.match(r"^[\d.]+$", fields[0]):
            continue  # "System call usage summary for 32 bit mode:" and the like
        name = fields[-1]
        if name == "total":
            continue
        values = fields[:-1]
        calls = int(values[columns.index("calls")])
        # The errors cell is left empty when a call never failed, so the row is one field short.
        errors = 0
        if "errors" in columns and len(values) == len(columns) - 1:
            errors = int(values[columns.index("errors")])
        previous = counts.get(name, (0, 0))
        counts[name] = (previous[0] + calls, previous[1] + errors)
    return counts


def parseSummaryFile(path):
    with open(path, errors="replace") as source:
        return parseSummary(source.read())


# ---------------------------------------------------------------------------------------------
# strace -f -o


class Call:
    """One system call of a log, completed or left unfinished when its process ended."""

    __slots__ = ("pid", "name", "args", "result", "resultPath", "errno", "finished")

    def __init__(self, pid, name, args, result, resultPath, errno, finished=True):
        self.pid = pid                # None when the log has no PID column
        self.name = name
        self.args = args              # the argument text between the parentheses
        self.result = result          # int, or None for "?" and for a call that never ended
        self.resultPath = resultPath  # -y: the path of a descriptor it returned
        self.errno = errno            # "ENOENT" and the like, or None
        self.finished = finished

    @property
    def failed(self):
        return self.errno is not None

    def arguments(self):
        return splitArguments(self.args)

    def descriptorPath(self):
        """-y: the path of the first argument when that is a descriptor, else None."""
        arguments = self.arguments()
        if not arguments:
            return None
        match = re.match(r"^(?:-?\d+|AT_FDCWD)<(.*)>$", arguments[0].strip(), re.S)
        return match.group(1) if match else None

    def firstString(self):
        """The first quoted argument, unescaped only as far as strace's \\" and \\\\."""
        for argument in self.arguments():
            match = re.match(r'^"((?:[^"\\]|\\.)*)"', argument.strip(), re.S)
            if match:
                return re.sub(r"\\([\"\\])", r"\1", match.group(1))
        return None

    def kind(self):
        return kindOf(self.name, self.args)

    def __repr__(self):
        return f"Call({self.pid}, {self.name}, result={self.result}, errno={self.errno})"


class Event:
    """A line of a log that is not a call: a signal delivered or a process that ended."""

    __slots__ = ("pid", "what", "detail")

    def __init__(self, pid, what, detail):
        self.pid, self.what, self.detail = pid, what, detail  # what: "signal", "exit", "killed"

    def __repr__(self):
        return f"Event({self.pid}, {self.what}, {self.detail})"


kPrefix = re.compile(r"^(?:\[pid\s+(\d+)\]\s+|(\d+)\s+)?"
                     r"(?:(?:\d+:\d+:\d+(?:\.\d+)?|\d+\.\d+)\s+)?")
kUnfinished = " <unfinished ...>"
kResumed = re.compile(r"^<\.\.\. (\w+) resumed>\s?")
kCallStart = re.compile(r"^(\w+)\(")
kResult = re.compile(r"^\s*=\s+(\?|0x[0-9a-fA-F]+|-?\d+)(?:<(.*?)>)?"
                     r"(?:\s+([A-Z][A-Z0-9_]+)\b)?")


def closingParenthesis(text, start):
    """Index of the parenthesis that closes the one before text[start], or -1.

    Quoted strings (with strace's backslash escapes), -y paths in angle brackets, and nested
    (), [] and {} are skipped, so `write(1, "a) = 5", 6)` closes at its last parenthesis."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c == "<" and i > 0 and (text[i - 1].isdigit() or text[i - 1] == "D"):
            # A descriptor's path, after its number (or AT_FDCWD): a path may hold anything.
            end = text.find(">", i)
            if end < 0:
                return -1
            i = end
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return i if c == ")" else -1
            depth -= 1
        i += 1
    return -1


def splitArguments(args):
    """The top-level arguments of an argument text, split at its commas."""
    if args is None:
        return []
    arguments, depth, current, i = [], 0, [], 0
    while i < len(args):
        c = args[i]
        if c == '"':
            end = i + 1
            while end < len(args) and args[end] != '"':
                end += 2 if args[end] == "\\" else 1
            current.append(args[i:end + 1])
            i = end + 1
            continue
        if c == "<" and i > 0 and (args[i - 1].isdigit() or args[i - 1] == "D"):
            end = args.find(">", i)
            end = len(args) - 1 if end < 0 else end
            current.append(args[i:end + 1])
            i = end + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == "," and depth == 0:
            arguments.append("".join(current).strip())
            current = []
        else:
            current.append(c)
        i += 1
    tail = "".join(current).strip()
    if tail or arguments:
        arguments.append(tail)
    return arguments


def parseCallText(pid, text):
    """A Call from `name(args) = result ...`, or None when the text is no complete call."""
    start = kCallStart.match(text)
    if not start:
        return None
    close = closingParenthesis(text, start.end())
    if close < 0:
        return None
    args = text[start.end():close]
    result = kResult.match(text[close + 1:])
    if not result:
        return None
    value, resultPath, errno = result.groups()
    if value == "?":
        number = None
    elif value.startswith("0x"):
        number = int(value, 16)
    else:
        number = int(value)
    return Call(pid, start.group(1), args, number, resultPath, errno)


def parseLog(lines):
    """Calls and events of a log, in its order; each resumed call stands where it ended.

    lines is any iterable of text lines. Lines strace prints about itself ("strace: Process
    123 attached") and lines that cannot be read are skipped."""
    pending = {}  # pid -> the text of its unfinished call
    for raw in lines:
        line = raw.rstrip("\n")
        prefix = kPrefix.match(line)
        pid = prefix.group(1) or prefix.group(2)
        pid = int(pid) if pid else None
        text = line[prefix.end():]
        if text.startswith("+++ "):
            body = text[4:].rstrip(" +")
            # A call its process never came back from still happened.
            if pid in pending:
                yield unfinishedCall(pid, pending.pop(pid))
            if body.startswith("exited with "):
                yield Event(pid, "exit", int(body.split()[2]))
            elif body.startswith("killed by "):
                yield Event(pid, "killed", body[len("killed by "):])
            continue
        if text.startswith("--- "):
            body = text[4:].rstrip(" -")
            yield Event(pid, "signal", body.split()[0] if body else "")
            continue
        resumed = kResumed.match(text)
        if resumed:
            name = resumed.group(1)
            head = pending.pop(pid, None)
            if head is None or not head.startswith(name + "("):
                # Its start was not in this log (or belongs to another call): the call counts,
                # its arguments are what the resumption shows.
                head = name + "("
            call = parseCallText(pid, head + text[resumed.end():])
            if call is not None:
                yield call
            continue
        if text.endswith(kUnfinished):
            if pid in pending:  # cannot happen in one log, but must not lose the earlier one
                yield unfinishedCall(pid, pending.pop(pid))
            pending[pid] = text[:-len(kUnfinished)]
            continue
        call = parseCallText(pid, text)
        if call is not None:
            yield call
    for pid, head in pending.items():
        yield unfinishedCall(pid, head)


def unfinishedCall(pid, head):
    start = kCallStart.match(head)
    name = start.group(1) if start else "?"
    args = head[start.end():] if start else head
    return Call(pid, name, args.rstrip(", "), None, None, None, finished=False)


def parseLogFile(path):
    with open(path, errors="replace") as source:
        return [item for item in parseLog(source) if isinstance(item, Call)]


def countCalls(calls):
    """{syscall: calls} for a list of calls."""
    return dict(collections.Counter(call.name for call in calls))


def countKinds(calls):
    """{kind: calls} for a list of calls; every kind is present."""
    byKind = dict.fromkeys(kKinds, 0)
    for call in calls:
        byKind[call.kind()] += 1
    return byKind


# ---------------------------------------------------------------------------------------------
# What a call touched (needs -y)

kTargets = ("queue", "keep list", "directory", "tic", "console", "other in the directory",
            "start-up and other")
kPathFirst = ("open", "stat", "lstat", "unlink", "access", "readlink", "chdir", "execve",
              "statx", "utimes", "utime", "creat")


def touchedPath(call, cwd):
    """The absolute path a call worked on, or None when it names no file."""
    if call.name in ("openat", "open", "openat2", "creat") and call.resultPath:
        return call.resultPath
    descriptorPath = call.descriptorPath()
    string = call.firstString()
    if call.name.endswith("at") or call.name in kPathFirst:
        if string is not None and string != "":
            base = descriptorPath if descriptorPath is not None else cwd
            return os.path.normpath(os.path.join(base, string))
    return descriptorPath


def targetOf(path, directory, consolePaths=()):
    """Which part of a run a path belongs to: one of kTargets."""
    if path is None:
        return "start-up and other"
    if path == directory:
        return "directory"
    if path in consolePaths or path.startswith("/dev/pts/") or path == "/dev/ptmx":
        return "console"
    if os.path.dirname(path) == directory:
        base = os.path.basename(path)
        if base == kKeepListName:
            return "keep list"
        if base.upper().startswith("Q-"):
            return "queue"
        if base.upper().endswith(".TIC"):
            return "tic"
        return "other in the directory"
    return "start-up and other"


def attribute(calls, directory, consolePaths=()):
    """{(kind, target): calls} for the calls of one run in directory."""
    table = collections.Counter()
    for call in calls:
        table[(call.kind(), targetOf(touchedPath(call, directory), directory, consolePaths))] += 1
    return dict(table)
