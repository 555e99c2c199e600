"""Calls tavro32 on outcomes that end exactly where an unreadable page
begins, so that any read past them kills this process with SIGSEGV.

usage: python guarded_buffer.py MODE N

Puts the outcomes 1.0 .. N at the end of a readable page followed by a
PROT_NONE one, then:

  package   calls every statistic through tavro32 with the count left out,
            with N, with 1 and with 5001 on a memoryview of them (and on a
            numpy array over them when numpy is there), and checks that a
            count of N + 1 within the limit, or minimum/maximum of no
            outcome, raise ValueError; prints one JSON object of the
            results' bits
  raw       reads the byte after the outcomes: the fixture works when
            this dies of SIGSEGV
"""
import ctypes
import json
import mmap
import sys

import tavro32

PROT_NONE = 0
STATS = ("average", "minimum", "maximum", "stdev")


def guarded_view(n):
    page = mmap.PAGESIZE
    data_pages = max(1, -(-4 * n // page))
    pages = mmap.mmap(-1, (data_pages + 1) * page)
    libc = ctypes.CDLL(None, use_errno=True)
    libc.mprotect.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
    base = ctypes.addressof(ctypes.c_char.from_buffer(pages))
    end = data_pages * page
    if libc.mprotect(base + end, page, PROT_NONE) != 0:
        sys.exit(f"mprotect failed: errno {ctypes.get_errno()}")
    view = memoryview(pages)[end - 4 * n:end].cast("f")
    for i in range(n):
        view[i] = float(i + 1)
    return view, base + end - 4 * n


def expect_value_error(fn, outcomes, count):
    try:
        fn(outcomes, count)
    except ValueError as e:
        return str(e)
    sys.exit(f"{fn.__name__}(count={count}) of {len(outcomes)} outcomes did not raise ValueError")


def run_package(n):
    view, _ = guarded_view(n)
    kinds = {"memoryview": view}
    try:
        import numpy
    except ImportError:
        pass
    else:
        array = numpy.frombuffer(view, dtype=numpy.float32)
        kinds["numpy"] = array
    results = {}
    for kind, outcomes in kinds.items():
        for name in STATS:
            fn = getattr(tavro32, name)
            got = {}
            for count in (None, n, 1, 5001):
                if n == 0 and name in ("minimum", "maximum") and count != 5001:
                    expect_value_error(fn, outcomes, count)
                    continue
                if count == 1 and n == 0:
                    continue
                got[str(count)] = f"0x{tavro32.bits(fn(outcomes, count)):016X}"
            if n + 1 <= tavro32.max_trials():
                expect_value_error(fn, outcomes, n + 1)
            results[f"{kind} {name}"] = got
    print(json.dumps(results, sort_keys=True))


def run_raw(n):
    _, address = guarded_view(n)
    ctypes.string_at(address, 4 * n + 1)
    print("read past the outcomes and went on")


if __name__ == "__main__":
    mode, n = sys.argv[1], int(sys.argv[2])
    {"package": run_package, "raw": run_raw}[mode](n)
