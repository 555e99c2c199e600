#!/usr/bin/env python3
"""A Python host for the native library, through ctypes.

    python3 host.py PATH/libtavro32.so

Every statistic takes three pointers: the double result, the first float
outcome and the 32-bit count. (For tavro32.dll from a 32-bit Windows
Python, load it with ctypes.WinDLL, which calls stdcall functions.)
"""
import ctypes
import struct
import sys

if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
    print("usage: host.py PATH/libtavro32.so", file=sys.stderr)
    sys.exit(2)
try:
    lib = ctypes.CDLL(sys.argv[1])
except OSError as error:
    print(f"host.py: cannot load {sys.argv[1]}: {error}", file=sys.stderr)
    sys.exit(3)
lib.MAXNUMTRIALS.restype = ctypes.c_int32
lib.MAXNUMTRIALS.argtypes = []
for name in ("AVERAGE", "MIN", "MAX", "STDEV"):
    fn = getattr(lib, name)
    fn.restype = None
    fn.argtypes = [ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_float),
                   ctypes.POINTER(ctypes.c_int32)]

outcomes = (ctypes.c_float * 10)(*range(1, 11))
count = ctypes.c_int32(len(outcomes))

print(f"{'MAXNUMTRIALS':<12} {lib.MAXNUMTRIALS():12d}")
for name in ("AVERAGE", "MIN", "MAX", "STDEV"):
    result = ctypes.c_double()
    getattr(lib, name)(ctypes.byref(result), outcomes, ctypes.byref(count))
    bits = struct.unpack("<Q", struct.pack("<d", result.value))[0]
    print(f"{name:<12} {result.value:12.6f}  0x{bits:016X}")
