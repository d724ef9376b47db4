#!/usr/bin/env python3
"""A stand-in for a cleaning run that moves rather than deletes, for the soak's own tests: in the
current directory it reads every queue file (Q-*.*) once, takes the name after each "FILE " line
start, and moves every *.TIC file no line names and older than --min-age (default 60 s) into
DIR/YYYY-MM-DD/ (the local date at its start), under its name or the first free NAME.N, writing
a plain report as the program does. It guards nothing against a mailer: a queue file read while
it is being rewritten can lose a TIC file, which is what the soak must then count.

--fault= makes it wrong in one way the soak must catch: copy (copies and leaves the original),
drop (deletes instead of moving), litter (leaves a scratch file beside what it moved), alter
(changes a moved file's bytes), take-named (moves one named TIC file as well)."""

import argparse
import datetime
import fnmatch
import os
import shutil
import sys
import time


def movedTo(day, name):
    """Moves name into day under its name or the first free NAME.N; gives the name it got. A
    hard link refuses a taken name as a rename that never replaces does, and never copies."""
    candidate, suffix = name, 0
    while True:
        try:
            os.link(name, os.path.join(day, candidate))
            os.unlink(name)
            return candidate
        except FileExistsError:
            suffix += 1
            candidate = f"{name}.{suffix}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-m", "--move-to")
    parser.add_argument("--min-age", type=float, default=60.0)
    parser.add_argument("--fault", choices=["copy", "drop", "litter", "alter", "take-named"])
    args = parser.parse_args()
    start = time.time()
    if args.move_to is not None:
        try:
            if os.stat(args.move_to).st_dev != os.stat(".").st_dev or \
                    os.path.samefile(args.move_to, "."):
                raise OSError("not on the queue's file system, or the queue itself")
        except OSError as error:
            print(f"stand_in_mover: --move-to={args.move_to}: {error}", file=sys.stderr)
            return 2
    entries = sorted(os.listdir("."))
    queueFiles = [name for name in entries if fnmatch.fnmatchcase(name, "Q-*.*")]
    tics = [name for name in entries if fnmatch.fnmatchcase(name, "*.TIC")]
    out = [f"Number of Queue Records = {len(queueFiles):2d} "]
    named = []
    for queueFile in queueFiles:
        out.append(f"Processing Queue Record {queueFile} ")
        try:
            with open(queueFile, "rb") as source:
                lines = source.read().decode("latin-1").splitlines()
        except FileNotFoundError:
            continue
        for line in lines:
            if line.startswith("FILE ") and line[5:].strip().endswith(".TIC"):
                named.append(line[5:].strip())
                out.append(f"Keeping TIC File {named[-1]}")
    orphans = [name for name in tics if name not in named]
    if args.fault == "take-named" and named:
        orphans.append(sorted(set(named) & set(tics))[0])
    day = None
    if args.move_to is not None:
        day = os.path.join(args.move_to, datetime.date.fromtimestamp(start).isoformat())
        os.makedirs(day, exist_ok=True)
    gone = 0
    for name in orphans:
        try:
            if os.stat(name).st_mtime > start - args.min_age:
                continue
            if day is None or args.fault == "drop":
                os.unlink(name)
            elif args.fault == "copy":
                shutil.copyfile(name, os.path.join(day, name))
            else:
                newName = movedTo(day, name)
                if args.fault == "alter":
                    with open(os.path.join(day, newName), "ab") as held:
                        held.write(b"\0")
        except FileNotFoundError:  # the mailer sent it meanwhile
            continue
        out.append(f"{'DELETING' if day is None else 'MOVING  '} TIC File {name}")
        gone += 1
    if args.fault == "litter":
        with open(os.path.join(day, "MV000001.TMP"), "wb"):
            pass
    out += [f"  Total Tics          = {len(tics):2d}           ",
            f"  Number {'Deleted' if day is None else 'Moved  '}      = {gone:2d} ",
            f"  Number of Tics Kept = {len(named):2d} "]
    sys.stdout.write("".join(line + "\r\n" for line in out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
