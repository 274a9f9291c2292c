#!/usr/bin/python3
"""Writes a CSV log the way outside users make one and prints what it wrote.

pandas.DataFrame.to_csv without index, with the legend's column names in
the order the library writes its groups, and empty cells for missing values. The output is the column names on one line,
then one line per row of the values as Python writes them ("nan" for a
missing one), blank-separated. Any failure ends with a non-zero exit.
"""
import math
import sys

import pandas

NAN = math.nan


def main(path):
    frame = pandas.DataFrame({
        "timestamp": [0.0, 0.005, 0.01, 1.0 / 3.0],
        "sampleNr": [1, 2, 3, 4],
        "node-id": [3, 12, 3, 12],
        "ax": [0.125, -9.80665, NAN, 1e-07],
        "ay": [1.0, 2.0, 3.0, 4.0],
        "az": [9.81, 9.79, 9.8, 123456789.0],
        "gx": [0.1, NAN, 0.3, 0.4],
        "gy": [0.5, 0.6, 0.7, 0.8],
        "gz": [-1.0, -2.0, -3.0, -4.0],
        "quat1": [1.0, 0.5, NAN, 0.0],
        "quat2": [0.0, 0.5, NAN, 1.0],
        "quat3": [0.0, -0.5, NAN, 0.0],
        "quat4": [0.0, 0.5, NAN, 0.0],
        "adc1": [0.1, 0.2, NAN, 0.4],
        "adc2": [NAN, 1.5, 2.5, 3.5],
        "pressure": [1013.25, 1013.5, NAN, 999.0],
        "temp": [21.5, 22.0, 22.5, -5.25],
        "io1": [1.0, 0.0, 1.0, NAN],
    })
    frame.to_csv(path, index=False, na_rep="")
    print(" ".join(frame.columns))
    for row in frame.itertuples(index=False, name=None):
        print(" ".join(repr(float(value)) for value in row))


if __name__ == "__main__":
    main(sys.argv[1])
