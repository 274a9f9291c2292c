"""Drives a simulated node through the C interface with ctypes, as a Python
program would: connect, read IMU rows, disconnect.

Usage: c_interface_probe.py <libtavorin.so> <tty> [rows]; with "rows", rows
must come. Exit status 0 when every check held.
"""
import ctypes
import math
import sys


def main(library_path, port, need_rows):
    lib = ctypes.CDLL(library_path)
    lib.getImuColumns.restype = ctypes.c_int32
    lib.getStatusColumns.restype = ctypes.c_int32
    lib.setConnection.argtypes = [ctypes.c_char_p, ctypes.c_bool]
    lib.setConnection.restype = ctypes.c_int32
    lib.getImuSamples.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.POINTER(ctypes.c_double),
                                  ctypes.c_int32, ctypes.c_uint32]
    lib.getImuSamples.restype = ctypes.c_int32
    lib.getFirmwareUpdateStatus.restype = ctypes.c_int32

    columns = lib.getImuColumns()
    print("columns", columns, lib.getStatusColumns())
    if columns != 18 or lib.getStatusColumns() != 5:
        return "column counts"
    name = port.encode()
    if lib.setConnection(name, True) != 1:
        return "connect"
    if lib.getFirmwareUpdateStatus() != 0:
        return "firmware status after connect"
    rows = 10
    values = (ctypes.c_double * (rows * columns))()
    got = lib.getImuSamples(name, 1, values, rows, 15000 if need_rows else 2000)
    if got < 1 and need_rows:
        return "no IMU row within 15 s"
    for row in range(got):
        timestamp, x, y, z = values[row * columns:row * columns + 4]
        if any(math.isnan(v) for v in (timestamp, x, y, z)):
            return "IMU row %d without timestamp or acceleration" % row
    print("imu", got, "rows")
    if lib.setConnection(name, False) != 1:
        return "disconnect"
    print("ok")
    return None


if __name__ == "__main__":
    failure = main(sys.argv[1], sys.argv[2], sys.argv[3:] == ["rows"])
    if failure:
        print("c_interface_probe.py:", failure, file=sys.stderr)
        sys.exit(1)
