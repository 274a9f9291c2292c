# Reads a tab-separated V3D file with the two generic readers, the csv
# module and pandas, and prints one JSON line with what each of them saw:
# the number of rows, the field counts and the data cells as numbers
# (null for an empty or non-numeric cell).
# Run: /usr/bin/python3 v3d_read.py <file>
import csv
import json
import math
import sys

import pandas

HEADER_ROWS = 5


def number(cell):
    try:
        value = float(cell)
    except (TypeError, ValueError):
        return None
    return None if math.isnan(value) else value


path = sys.argv[1]
with open(path, newline="", encoding="utf-8") as handle:
    rows = list(csv.reader(handle, delimiter="\t"))
frame = pandas.read_csv(path, sep="\t", header=None, dtype=str, keep_default_na=False)
print(json.dumps({
    "csv": {
        "rows": len(rows),
        "fieldCounts": sorted({len(row) for row in rows}),
        "header": rows[:HEADER_ROWS],
        "data": [[number(cell) for cell in row] for row in rows[HEADER_ROWS:]],
    },
    "pandas": {
        "rows": int(frame.shape[0]),
        "columns": int(frame.shape[1]),
        "data": [[number(cell) for cell in row] for row in frame.iloc[HEADER_ROWS:].itertuples(index=False)],
    },
}))
