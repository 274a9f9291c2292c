#!/usr/bin/python3
"""Reads a CSV log the way outside users do and prints one JSON line.

pandas.read_csv with comment="#" gives the columns, the row count and the
values (empty cells as NaN, printed as null); the csv module gives the
number of cells of every line after the comments, the legend included.
Any failure to read ends with a non-zero exit.
"""
import csv
import json
import math
import sys

import pandas


def main(path):
    frame = pandas.read_csv(path, comment="#")
    with open(path, newline="", encoding="utf-8") as handle:
        rows = [row for row in csv.reader(line for line in handle if not line.startswith("#"))]
    values = [[None if math.isnan(float(cell)) else float(cell) for cell in row]
              for row in frame.itertuples(index=False, name=None)]
    print(json.dumps({
        "columns": list(frame.columns),
        "rows": len(frame.index),
        "cells": [len(row) for row in rows],
        "values": values,
    }))


if __name__ == "__main__":
    main(sys.argv[1])
