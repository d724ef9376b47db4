"""Tables and figures as the benchmark prints them."""

import statistics


def ms(ns):
    return ns / 1e6


def median(values):
    return statistics.median(values) if values else float("nan")


def grouped(number):
    """1234567 as 1,234,567."""
    return f"{number:,}"


def signed(number):
    return f"{number:+,}" if number else "0"


def ratio(top, bottom, digits=2):
    return f"{top / bottom:.{digits}f}" if bottom else "-"


def verdict(ok):
    return "met" if ok else "MISSED"


def formatTable(rows, headers):
    """Lines of a table: the first column left-aligned, the others right-aligned."""
    cells = [[str(cell) for cell in row] for row in [headers] + rows]
    widths = [max(len(row[i]) for row in cells) for i in range(len(headers))]

    def line(row):
        return "  ".join(cell.ljust(widths[0]) if i == 0 else cell.rjust(widths[i])
                         for i, cell in enumerate(row)).rstrip()

    return [line(cells[0]), "  ".join("-" * w for w in widths)] + [line(row) for row in cells[1:]]


def printTable(rows, headers, indent=""):
    for line in formatTable(rows, headers):
        print(indent + line)
