"""Tests of the installed tavro32 package, run as a user has it.

Results are compared by their 64-bit patterns; a failure shows both in hex.
Run without a controlling terminal (setsid --wait), so that the library's
domain error never waits for Enter.
"""
import array
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
from decimal import Decimal
from fractions import Fraction

import pytest

import tavro32

HERE = os.path.dirname(os.path.abspath(__file__))
STATS = {"AVERAGE": tavro32.average, "MIN": tavro32.minimum,
         "MAX": tavro32.maximum, "STDEV": tavro32.stdev}
DEFAULT_NAN_BITS = 0xFFF8000000000000
NEG_ZERO_BITS = 0x8000000000000000
BOX_LINE = ": sqrt: DOMAIN error\n"


def f32(pattern):
    """The binary32 value with this pattern, as a Python float."""
    return struct.unpack("<f", struct.pack("<I", pattern))[0]


def widened(pattern):
    """The 64-bit pattern of the binary32 pattern widened to a double."""
    return tavro32.bits(f32(pattern))


def assert_bits(got, want, what):
    got_bits = tavro32.bits(got)
    assert got_bits == want, f"{what}: expected 0x{want:016X}, got 0x{got_bits:016X}"


def caption():
    """What the library captions its error line with in this process."""
    return os.readlink("/proc/self/exe")[:79]


@pytest.fixture(autouse=True, scope="session")
def no_controlling_terminal():
    try:
        os.close(os.open("/dev/tty", os.O_RDWR | os.O_NOCTTY))
    except OSError:
        return
    pytest.exit("run these tests without a controlling terminal (setsid --wait ...): "
                "the library's domain error would wait for Enter", returncode=2)


# --- The shared case table, through every kind of input -------------------

def case_patterns(case):
    return [bits for bits, repeat in case["outcomes"] for _ in range(repeat)]


def rounding_double(pattern):
    """A double that is not a binary32 value but rounds to this pattern (an
    infinity comes from a double beyond the binary32 range, a NaN is itself)."""
    value = f32(pattern)
    if math.isnan(value):
        return value
    if math.isinf(value):
        return math.copysign(1e39, value)
    return math.nextafter(value, math.copysign(math.inf, value))


def as_numpy(np, patterns):
    return np.array(patterns, dtype=np.uint32).view(np.float32)


def as_numpy_strided(np, patterns):
    # Every other element of a larger array; the ones between are NaNs that
    # would change every result if they were read.
    whole = np.full(2 * len(patterns), f32(0x7FC0DEAD), dtype=np.float32)
    whole[::2] = as_numpy(np, patterns)
    view = whole[::2]
    assert len(patterns) < 2 or not view.flags.c_contiguous
    return view


def as_array(patterns):
    return array.array("f", struct.pack(f"<{len(patterns)}I", *patterns))


def as_readonly_memoryview(patterns):
    return memoryview(struct.pack(f"<{len(patterns)}I", *patterns)).cast("f")


def as_floats(patterns):
    doubles = [rounding_double(p) for p in patterns]
    assert all(math.isnan(d) or math.isinf(d) or struct.unpack("<f", struct.pack("<f", d))[0] != d
               for d in doubles if abs(d) < 1e38), "the doubles must need rounding"
    return doubles


KINDS = ["numpy", "numpy-strided", "array", "memoryview", "floats"]


@pytest.mark.parametrize("kind", KINDS)
def test_case_table(case, kind, request, capfd):
    patterns = case_patterns(case)
    if kind.startswith("numpy"):
        np = request.getfixturevalue("np")
        outcomes = (as_numpy if kind == "numpy" else as_numpy_strided)(np, patterns)
    elif kind == "array":
        outcomes = as_array(patterns)
    elif kind == "memoryview":
        outcomes = as_readonly_memoryview(patterns)
    else:
        outcomes = as_floats(patterns)

    got = STATS[case["stat"]](outcomes, count=case["count"])

    assert_bits(got, int(case["expect"], 16), f'case "{case["name"]}" ({case["stat"]}, count {case["count"]}, {kind})')
    err = capfd.readouterr().err
    assert err == (caption() + BOX_LINE) * case["boxes"], \
        f'case "{case["name"]}": expected {case["boxes"]} error line(s), got {err!r}'


# --- Rounding to binary32 as a host storing a float does -------------------

ROUNDING = [
    (0.1, 0x3DCCCCCD),
    (-0.0, 0x80000000),
    (1e39, 0x7F800000),                                   # beyond the range: inf, not an error
    (-1e39, 0xFF800000),
    (float.fromhex("0x1.fffffefffffffp127"), 0x7F7FFFFF),  # just below the midpoint: the largest float
    (float.fromhex("0x1.ffffffp127"), 0x7F800000),        # the midpoint: ties to even, which is inf
    (float.fromhex("0x1p-150"), 0x00000000),              # half the smallest subnormal: ties to even, +0
    (float.fromhex("0x1.8p-149"), 0x00000002),            # 1.5 of it: ties to even, 2
    (-1e-46, 0x80000000),
    (math.inf, 0x7F800000),
    (math.nan, 0x7FC00000),
    (16777217, 0x4B800000),                               # int tie: to even, 16777216
    (2**60 + 2**36 + 1, 0x5D800001),                      # one rounding; through float() it would be 0x5D800000
    (-(2**60 + 2**36 + 1), 0xDD800001),
    (10**400, 0x7F800000),                                # beyond even a double
    (-(10**400), 0xFF800000),
    (True, 0x3F800000),
    (Decimal("0.1"), 0x3DCCCCCD),
    (Fraction(1, 10), 0x3DCCCCCD),
]


@pytest.mark.parametrize("value,want", ROUNDING, ids=[repr(v)[:40] for v, _ in ROUNDING])
def test_rounds_once_to_nearest(value, want):
    converted = struct.unpack("<I", bytes(tavro32.to_binary32([value])))[0]
    assert converted == want, f"{value!r}: expected 0x{want:08X}, got 0x{converted:08X}"
    # And what the library then reads: MAX of one outcome is that outcome.
    assert_bits(tavro32.maximum([value]), widened(want), f"maximum([{value!r}])")


def test_numpy_arrays_of_other_types_round_as_a_host_does(np):
    assert_bits(tavro32.maximum(np.array([1e39])), widened(0x7F800000), "float64 1e39")
    assert_bits(tavro32.maximum(np.array([0.1])), widened(0x3DCCCCCD), "float64 0.1")
    assert_bits(tavro32.maximum(np.array([2**60 + 2**36 + 1], dtype=np.int64)), widened(0x5D800001), "int64")
    assert_bits(tavro32.maximum([np.int64(2**60 + 2**36 + 1)]), widened(0x5D800001), "an int64 in a list")
    assert_bits(tavro32.maximum([np.float64(1e39)]), widened(0x7F800000), "a float64 in a list")
    assert_bits(tavro32.maximum(np.array([1.5], dtype=">f4")), widened(0x3FC00000), "big-endian float32")
    assert_bits(tavro32.average(np.array([[1, 2], [3, 6]], dtype=np.float32)), 0x4008000000000000, "2-D, read in C order")


@pytest.mark.parametrize("outcomes", ["123", b"\x00\x00\x80\x3f", bytearray(4), [1.0, "2"], [None]],
                         ids=["str", "bytes", "bytearray", "str element", "None element"])
def test_what_is_not_numbers_is_a_type_error(outcomes):
    with pytest.raises(TypeError):
        tavro32.average(outcomes)


def test_contiguous_float32_is_passed_without_a_copy(np):
    a = np.arange(10, dtype=np.float32)
    assert tavro32._as_binary32(a).address == a.ctypes.data
    b = array.array("f", [1.0, 2.0])
    assert tavro32._as_binary32(b).address == b.buffer_info()[0]
    strided = np.arange(10, dtype=np.float32)[::2]
    assert tavro32._as_binary32(strided).address != strided.ctypes.data


# --- Counts: passed on, except where the library would read past ----------

@pytest.mark.parametrize("fn,outcomes,count,want", [
    (tavro32.minimum, [7.0, 1.0], 1, 0x401C000000000000),   # a partial count: 1.0 is not read
    (tavro32.maximum, [7.0, 9.0], 0, 0x401C000000000000),   # element 0 for count 0
    (tavro32.maximum, [7.0], -(2**31), 0x401C000000000000),
    (tavro32.average, [1.0, 2.0], 0, DEFAULT_NAN_BITS),
    (tavro32.average, [], -1, NEG_ZERO_BITS),
    (tavro32.stdev, [], -1, NEG_ZERO_BITS),
    (tavro32.average, [1.0, 2.0, 4.0], 2, 0x3FF8000000000000),
    (tavro32.average, [], 5001, tavro32.OVERLIMIT_BITS),    # over the limit: nothing is read
    (tavro32.minimum, [], 5001, tavro32.OVERLIMIT_BITS),
    (tavro32.maximum, [1.0], 2**31 - 1, tavro32.OVERLIMIT_BITS),
    (tavro32.stdev, [1.0, 2.0], 5001, tavro32.OVERLIMIT_BITS),
])
def test_counts_are_passed_on(fn, outcomes, count, want):
    assert_bits(fn(outcomes, count=count), want, f"{fn.__name__}({outcomes}, count={count})")


@pytest.mark.parametrize("fn,length,count", [
    (tavro32.average, 3, 4),
    (tavro32.stdev, 4999, 5000),
    (tavro32.minimum, 0, 0),
    (tavro32.maximum, 0, None),
    (tavro32.minimum, 0, -5),
])
def test_reading_past_the_outcomes_is_a_value_error(fn, length, count):
    with pytest.raises(ValueError) as raised:
        fn([1.0] * length, count=count)
    message = str(raised.value)
    assert f"count {length if count is None else count}" in message and f"{length} outcomes" in message, message


@pytest.mark.parametrize("count", [2**31, -(2**31) - 1, 2**64])
def test_a_count_beyond_32_bits_is_an_overflow_error(count):
    with pytest.raises(OverflowError, match=f"count {count} "):
        tavro32.average([], count=count)


def test_a_count_must_be_an_integer():
    with pytest.raises(TypeError):
        tavro32.average([1.0, 2.0], count=1.5)


@pytest.mark.parametrize("n", [0, 1, 4999, 5000])
def test_nothing_is_read_past_a_buffer_at_an_unreadable_page(n):
    child = [sys.executable, os.path.join(HERE, "guarded_buffer.py")]
    # The fixture itself: reading one byte more does fault.
    raw = subprocess.run(child + ["raw", str(n)], capture_output=True, text=True, timeout=60,
                         start_new_session=True)
    assert raw.returncode == -signal.SIGSEGV, f"the guard page did not fault: {raw}"

    run = subprocess.run(child + ["package", str(n)], capture_output=True, text=True, timeout=60,
                         start_new_session=True)
    assert run.returncode == 0, f"status {run.returncode}\n{run.stdout}\n{run.stderr}"
    import json
    results = json.loads(run.stdout)
    values = [float(i + 1) for i in range(n)]
    for key, got in results.items():
        name = key.split()[1]
        for count, pattern in got.items():
            want = tavro32.bits(getattr(tavro32, name)(values, None if count == "None" else int(count)))
            assert int(pattern, 16) == want, f"{key} count {count}: expected 0x{want:016X}, got {pattern}"
    assert ("numpy average" in results) == _has_numpy()


def _has_numpy():
    try:
        import numpy  # noqa: F401
    except ImportError:
        return False
    return True


# --- The special results ---------------------------------------------------

def test_special_results_are_told_apart_by_their_bits():
    assert tavro32.bits(tavro32.OVERLIMIT_RESULT) == tavro32.OVERLIMIT_BITS == 0x7FEFFFFFD7B9609A
    assert tavro32.bits(tavro32.DOMAIN_NAN) == tavro32.DOMAIN_NAN_BITS == 0x7FF8002000000000
    assert tavro32.OVERLIMIT_RESULT != sys.float_info.max
    assert tavro32.is_overlimit(tavro32.average([], count=5001))
    assert not tavro32.is_overlimit(sys.float_info.max)
    assert tavro32.is_domain_nan(tavro32.stdev([1.0]))
    assert not tavro32.is_domain_nan(math.nan)
    assert not tavro32.is_domain_nan(tavro32.average([], count=0))
    assert tavro32.max_trials() == 5000


def test_the_domain_error_is_one_line_on_standard_error_and_does_not_wait(capfd):
    result = tavro32.stdev([0.1] * 100)
    assert_bits(result, tavro32.DOMAIN_NAN_BITS, "stdev of 100 x 0.1")
    out, err = capfd.readouterr()
    assert (out, err) == ("", caption() + BOX_LINE)


def test_in_a_session_of_its_own_the_call_returns_at_once():
    # What a Jupyter kernel is: a process without a controlling terminal.
    run = subprocess.run(
        [sys.executable, "-c", "import tavro32; print(hex(tavro32.bits(tavro32.stdev([1.0]))))"],
        capture_output=True, text=True, timeout=60, start_new_session=True, stdin=subprocess.DEVNULL)
    assert run.stdout == "0x7ff8002000000000\n"
    assert run.stderr.endswith(BOX_LINE) and run.stderr.count("\n") == 1, run.stderr


# --- The library that is loaded --------------------------------------------

def mapped_paths():
    with open("/proc/self/maps") as f:
        return {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}


def test_the_bundled_library_is_the_one_loaded():
    path = tavro32.bundled_library_path()
    assert os.path.dirname(path) == os.path.dirname(os.path.abspath(tavro32.__file__))
    assert os.path.isfile(path) and not os.path.islink(path)
    tavro32.max_trials()
    assert path in mapped_paths()


def test_load_switches_to_another_build_and_back(tmp_path):
    other = tmp_path / "other" / "libtavro32.so.1"
    other.parent.mkdir()
    shutil.copyfile(tavro32.bundled_library_path(), other)
    try:
        library = tavro32.load(other)
        assert library.path == str(other)
        assert_bits(tavro32.average([1.0, 2.0]), 0x3FF8000000000000, "average through the other build")
        assert str(other) in mapped_paths()
        assert_bits(library.stdev([1.0, 3.0]), 0x3FF6A09E667F3BCD, "Library.stdev")
    finally:
        tavro32.load()
    assert tavro32._current().path == tavro32.bundled_library_path()


def test_load_of_what_is_not_the_library_fails_and_keeps_the_current_one(tmp_path):
    before = tavro32._current()
    with pytest.raises(OSError):
        tavro32.load(tmp_path / "missing.so")
    import _ctypes  # a shared object, without the five exports
    with pytest.raises(AttributeError):
        tavro32.load(_ctypes.__file__)
    with pytest.raises(OSError):
        tavro32.load("libc.so.6")  # a name is a file here, not a search
    assert tavro32._current() is before


def test_numpy_is_optional():
    code = ("import sys; sys.modules['numpy'] = None\n"
            "import tavro32\n"
            "print(tavro32.bits(tavro32.average([1, 2, 3, 6])) == 0x4008000000000000, 'numpy' in sys.modules)\n")
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert run.stdout == "True True\n", run
    run = subprocess.run([sys.executable, "-c", "import sys, tavro32; tavro32.average([1.0]); print(sorted(m for m in sys.modules if m.split('.')[0] == 'numpy'))"],
                         capture_output=True, text=True, timeout=60)
    assert run.stdout == "[]\n", run
