#!/usr/bin/python3
"""Reads a MAT file as its outside consumers do and prints its variables as
one JSON line, the same for every file version:

  struct        {"struct": [[field, value], ...]}          (fields in file order)
  struct array  {"structs": [[[field, value], ...], ...]}
  matrix        {"shape": [rows, cols], "data": [[...], ...]}   (NaN as null)
  text          {"text": "...", "units": [UTF-16 code units]}
  empty         {"empty": true}

Versions 6 and 7 are read with scipy.io.loadmat; version 7.3 is an HDF5
file read with h5py: structs are groups, matrices are stored transposed,
text is uint16 with the class "char", struct arrays hold object references.
"""
import json
import math
import sys


def matrix(array):
    rows = [[None if math.isnan(v) else float(v) for v in row] for row in array.tolist()]
    return {"shape": list(array.shape), "data": rows}


def text_from_units(units):
    units = [int(u) for u in units]
    raw = b"".join(u.to_bytes(2, "little") for u in units)
    return {"text": raw.decode("utf-16-le"), "units": units}


def text_from_string(value):
    raw = value.encode("utf-16-le", "surrogatepass")
    return text_from_units(int.from_bytes(raw[i:i + 2], "little") for i in range(0, len(raw), 2))


# ---- versions 6 and 7 ----

def from_scipy(value):
    import numpy
    from scipy.io.matlab import mat_struct

    if isinstance(value, mat_struct):
        return {"struct": [[name, from_scipy(getattr(value, name))] for name in value._fieldnames]}
    if isinstance(value, numpy.ndarray):
        if value.dtype == object:
            items = [from_scipy(v) for v in value.flatten(order="F")]
            if value.size == 1:
                return items[0]
            return {"structs": [item["struct"] for item in items]}
        if value.dtype.kind == "U":
            return text_from_string("".join(value.flatten().tolist()))
        if value.size == 0 and value.ndim == 2 and value.shape == (0, 0):
            return {"empty": True}
        return matrix(value.astype(float))
    raise TypeError("unexpected value %r" % (value,))


def read_scipy(path):
    import scipy.io

    variables = scipy.io.loadmat(path, struct_as_record=False, squeeze_me=False, chars_as_strings=True)
    return {name: from_scipy(value) for name, value in variables.items() if not name.startswith("__")}


# ---- version 7.3 ----

def attribute_text(value):
    return value.decode() if isinstance(value, bytes) else str(value)


def field_names(group):
    if "MATLAB_fields" not in group.attrs:
        return list(group.keys())
    return ["".join(attribute_text(c) for c in name) for name in group.attrs["MATLAB_fields"]]


def is_struct_array(group):
    import h5py

    names = field_names(group)
    return bool(names) and all(
        isinstance(group[name], h5py.Dataset) and group[name].dtype == h5py.ref_dtype for name in names)


def from_h5(item, file):
    import h5py

    if isinstance(item, h5py.Group):
        names = field_names(item)
        if is_struct_array(item):
            columns = {name: item[name][()].flatten() for name in names}
            count = len(columns[names[0]])
            return {"structs": [[[name, from_h5(file[columns[name][k]], file)] for name in names]
                                for k in range(count)]}
        return {"struct": [[name, from_h5(item[name], file)] for name in names]}
    cls = attribute_text(item.attrs.get("MATLAB_class", b""))
    if item.attrs.get("MATLAB_empty", 0):
        return text_from_units([]) if cls == "char" else {"empty": True}
    data = item[()]
    if cls == "char":
        return text_from_units(data.flatten().tolist())
    return matrix(data.T.astype(float))


def read_h5(path):
    import h5py

    with h5py.File(path, "r") as file:
        return {name: from_h5(file[name], file) for name in file.keys() if not name.startswith("#")}


def main():
    path = sys.argv[1]
    with open(path, "rb") as handle:
        head = handle.read(128)
    tree = read_h5(path) if head[124:128] == b"\x00\x02IM" else read_scipy(path)
    print(json.dumps(tree, ensure_ascii=True))


if __name__ == "__main__":
    main()
