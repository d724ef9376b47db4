"""Runs of tiksweep.exe under Wine, and of the Linux tiksweep beside it, on real directories.

The checks of this folder make their fixtures on the Linux side, where a directory can hold
names that no Windows program can make (a backslash, a colon, a trailing dot, a device name),
run the programs with standard output redirected, and read back what the runs left.
"""

import contextlib
import os
import shutil
import subprocess
import tempfile
import time

# The lines of the stream report that follow the banner, and the banner's three.
BANNER_LINES = 3
RUN_SECONDS = 60


class Result:
    def __init__(self, status, output, errors):
        self.status = status
        self.output = output  # bytes
        self.errors = errors  # bytes

    def lines(self):
        """The report's lines after the banner, without their CR LF."""
        return self.output.split(b"\r\n")[BANNER_LINES:-1]

    def last_line(self):
        lines = self.output.split(b"\r\n")
        return lines[-2] if len(lines) >= 2 else b""


class Programs:
    """tiksweep.exe under Wine in the test run's prefix, and optionally the Linux tiksweep."""

    def __init__(self, exe, prefix, wine, linux=None):
        self.exe = os.path.abspath(exe)
        self.prefix = os.path.abspath(prefix)
        self.wine = wine
        self.linux = os.path.abspath(linux) if linux else None

    def windows_environment(self, locale="C.UTF-8", locale_path=None):
        # The locale decides how Wine reads the Unix side's names (UTF-8 here) and which OEM
        # code page the program sees: 437 for C.UTF-8, 850 for fr_FR.UTF-8. A locale that the
        # system lacks leaves Wine reading names as ASCII, so one made by make_locale is found
        # through locale_path.
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LANGUAGE", "LOCPATH")
                       and not k.startswith("LC_")}
        environment.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", LANG=locale, LC_ALL=locale)
        if locale_path:
            environment["LOCPATH"] = locale_path
        return environment

    def keep_server_up(self):
        """Starts the prefix's Wine server to stay up, unless one runs (as in the test run), so
        that no run starts a server of its own that holds the run's output pipe open."""
        subprocess.run(["wineserver", "-p"], env=self.windows_environment(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=RUN_SECONDS)

    # Every directory here is made a moment before its run, far younger than the programs'
    # default minimum age, so every run is told to keep none.
    kFirstArguments = ("--min-age=0",)

    def windows_command(self, arguments=()):
        return [self.wine, self.exe, *self.kFirstArguments, *arguments]

    def linux_command(self, arguments=()):
        if not self.linux:
            raise RuntimeError("no Linux program given")
        return [self.linux, *self.kFirstArguments, *arguments]

    def run_windows(self, directory, arguments=(), locale="C.UTF-8", locale_path=None):
        return run(self.windows_command(arguments), directory,
                   self.windows_environment(locale, locale_path))

    def run_linux(self, directory, arguments=()):
        return run(self.linux_command(arguments), directory, linux_environment())

    def start_windows(self, directory, stdout, arguments=(), locale="C.UTF-8"):
        return start(self.windows_command(arguments), directory, self.windows_environment(locale),
                     stdout)

    def start_linux(self, directory, stdout, arguments=()):
        return start(self.linux_command(arguments), directory, linux_environment(), stdout)


def make_locale(directory, name, charmap="UTF-8"):
    """Compiles the locale name.charmap into directory (for LOCPATH) from the system's locale
    sources; gives the locale's full name, or raises with what is missing."""
    full = "%s.%s" % (name, charmap)
    done = subprocess.run(["localedef", "-i", name, "-f", charmap, os.path.join(directory, full)],
                          capture_output=True, text=True, timeout=RUN_SECONDS)
    if not os.path.isdir(os.path.join(directory, full)):
        raise RuntimeError("cannot make the locale %s (Debian's locales package has its "
                           "sources): %s" % (full, done.stderr.strip()))
    return full


def linux_environment():
    return {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}


def start(command, directory, environment, stdout):
    return subprocess.Popen(command, cwd=directory, env=environment, stdin=subprocess.DEVNULL,
                            stdout=stdout, stderr=subprocess.DEVNULL)


def run(command, directory, environment):
    # Into files, not pipes: a Wine server started by the run would hold a pipe open long after
    # the program ended.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(command, cwd=directory, env=environment, stdin=subprocess.DEVNULL,
                              stdout=out, stderr=err, timeout=RUN_SECONDS)
        out.seek(0)
        err.seek(0)
        return Result(done.returncode, out.read(), err.read())


@contextlib.contextmanager
def scratch(prefix):
    path = tempfile.mkdtemp(prefix=prefix)
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


class Link:
    """A symbolic link to target, as make_files' contents for a name."""

    def __init__(self, target):
        self.target = target


class Fifo:
    """A FIFO, as make_files' contents for a name."""


def make_files(directory, files):
    """files: name (str or bytes, / for a subdirectory) to contents (bytes, a Link or a Fifo)."""
    for name, contents in files.items():
        path = os.path.join(os.fsencode(directory), os.fsencode(name))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(contents, Link):
            os.symlink(os.fsencode(contents.target), path)
        elif isinstance(contents, Fifo):
            os.mkfifo(path)
        else:
            with open(path, "wb") as out:
                out.write(contents)


def tree(directory):
    """Every file under directory, by its path relative to it (bytes), with its contents."""
    found = {}
    top = os.fsencode(directory)
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as source:
                found[os.path.relpath(path, top)] = source.read()
    return found


def let_file_clock_pass(directory):
    """Waits until the file system's clock has passed every time in directory: a file written in
    the same tick as a run's start counts as new to the run, and is never deleted."""
    top = os.fsencode(directory)
    newest = 0
    for folder, folders, names in os.walk(top):
        for name in [*folders, *names, b"."]:
            info = os.lstat(os.path.join(folder, name))
            newest = max(newest, info.st_mtime_ns, info.st_ctime_ns)
    probe = os.path.join(os.path.dirname(top.rstrip(b"/")), b".clock-probe-%d" % os.getpid())
    deadline = time.monotonic() + 2
    try:
        while time.monotonic() < deadline:
            with open(probe, "wb"):
                pass
            if os.stat(probe).st_mtime_ns > newest:
                return
            time.sleep(0.002)
    finally:
        with contextlib.suppress(FileNotFoundError):
            os.remove(probe)
