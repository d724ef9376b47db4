"""A queue directory read by the program's own rules, for the checks that must agree with it:
which TIC files the queue lines name, and how many slot comparisons its sweep makes.

A line ends at a CR, with the LF right after it (a lone LF does not end a line). A line that
contains ".TIC" (upper case) names a TIC file: the kept name is everything after the first
space at position 5 or later, or the whole line when there is none; its first 12 bytes,
space-padded, are its slot."""

import os
import re

from .common import kSlotWidth


def isQueueName(name):
    return name.upper().startswith("Q-")


def isTicName(name):
    return name.upper().endswith(".TIC")


def slotOf(name):
    data = name.encode("latin-1") if isinstance(name, str) else name
    return data[:kSlotWidth].ljust(kSlotWidth, b" ")


def lines(data):
    return re.split(rb"\r\n?", data)


def keptName(line):
    """The kept name a line gives, or None when it names no TIC file."""
    if b".TIC" not in line:
        return None
    space = line.find(b" ", 4)
    return line[space + 1:] if space >= 0 else line


def keptSlotsOfFile(path):
    """Slots of the names a queue file keeps, in its order ([] when it cannot be read)."""
    try:
        with open(path, "rb") as source:
            data = source.read()
    except OSError:
        return []
    names = (keptName(line) for line in lines(data))
    return [slotOf(name) for name in names if name is not None]


def namedTicFiles(directory):
    """Names (without padding) of the TIC files the queue lines in directory name."""
    named = set()
    for name in os.listdir(directory):
        if isQueueName(name):
            for slot in keptSlotsOfFile(os.path.join(directory, name)):
                named.add(slot.rstrip(b" ").decode("latin-1"))
    return named


def slotComparisons(directory):
    """Slot comparisons a run in directory makes by the rule of its sweep: each TIC file's slot
    is compared with the keep list's slots in order until one is equal, or with all of them.
    The keep list holds the queue files' names in the order the directory lists them."""
    order = os.listdir(directory)  # the order the run meets the names in
    firstPosition = {}
    keepListLength = 0
    for name in order:
        if isQueueName(name):
            for slot in keptSlotsOfFile(os.path.join(directory, name)):
                firstPosition.setdefault(slot, keepListLength)
                keepListLength += 1
    total = 0
    for name in order:
        if isTicName(name):
            slot = slotOf(name)
            total += firstPosition[slot] + 1 if slot in firstPosition else keepListLength
    return total
