"""Tests of the installed tavro32 package, run as a user has it.

Results are compared by their 64-bit patterns; a failure shows both in hex.
Run without a controlling terminal (setsid --wait), so that the library's
domain error never waits for Enter.
"""
import array
import ctypes
import datetime
import itertools
import math
import mmap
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
    """What the library captions its error line with in this process: its
    rule applied to this program's path, asked of the build's caption_rule
    program (TAVRO_CAPTION_RULE, which the build's tests set)."""
    rule = os.environ.get("TAVRO_CAPTION_RULE")
    if not rule:
        pytest.fail("TAVRO_CAPTION_RULE names no caption_rule program (the build tree's caption-rule/caption_rule)")
    return subprocess.run([rule, os.readlink("/proc/self/exe")], check=True, capture_output=True,
                          text=True).stdout.removesuffix("\n")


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
    # The next double away from zero (math.nextafter is 3.9's).
    return struct.unpack("<d", struct.pack("<Q", tavro32.bits(value) + 1))[0]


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


def as_readonly_memoryview_strided(patterns):
    # Every other element of read-only memory, NaNs between.
    pairs = [p for pattern in patterns for p in (pattern, 0x7FC0DEAD)]
    view = memoryview(struct.pack(f"<{len(pairs)}I", *pairs)).cast("f")[::2]
    assert view.readonly and (len(patterns) < 2 or not view.c_contiguous)
    return view


def as_big_endian_ctypes(patterns):
    # A buffer of format '>f': the same bits in the other byte order.
    values = (ctypes.c_uint32.__ctype_be__ * len(patterns))(*patterns)
    return memoryview((ctypes.c_float.__ctype_be__ * len(patterns)).from_buffer(values))


def as_floats(patterns):
    doubles = [rounding_double(p) for p in patterns]
    assert all(math.isnan(d) or math.isinf(d) or struct.unpack("<f", struct.pack("<f", d))[0] != d
               for d in doubles if abs(d) < 1e38), "the doubles must need rounding"
    return doubles


KINDS = ["numpy", "numpy-strided", "array", "memoryview", "memoryview-strided", "big-endian", "floats"]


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
    elif kind == "memoryview-strided":
        outcomes = as_readonly_memoryview_strided(patterns)
    elif kind == "big-endian":
        outcomes = as_big_endian_ctypes(patterns)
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
    (int(float.fromhex("0x1.fffffep127")), 0x7F7FFFFF),   # the largest float as an int: itself, not inf
    (2**128 - 2**103 - 1, 0x7F7FFFFF),                    # just below the midpoint to 2**128
    (2**128 - 2**103, 0x7F800000),                        # the midpoint: ties to even, which is inf
    (10**400, 0x7F800000),                                # beyond even a double
    (-(10**400), 0xFF800000),
    (True, 0x3F800000),
    (Decimal("0.1"), 0x3DCCCCCD),
    (Fraction(1, 10), 0x3DCCCCCD),
    # Exact numbers are rounded once; float() first would round twice, to 0x3F800000.
    (Fraction(1) + Fraction(1, 2**24) + Fraction(1, 2**80), 0x3F800001),
    (-(Fraction(1) + Fraction(1, 2**24) + Fraction(1, 2**80)), 0xBF800001),
    (Decimal("1.00000005960464477539062500000000001"), 0x3F800001),
    (Fraction(1) + Fraction(1, 2**24), 0x3F800000),             # the tie: to even
    (Fraction(1) + Fraction(3, 2**24), 0x3F800002),             # the tie: to even, upwards
    (Fraction(1, 2**150), 0x00000000),                          # half the smallest subnormal: to even, +0
    (Fraction(3, 2**150), 0x00000002),
    (Fraction(1, 2**150) + Fraction(1, 2**200), 0x00000001),    # just above half of it
    (Fraction(-1, 3), 0xBEAAAAAB),
    (Fraction(2**128 - 2**103 - 1), 0x7F7FFFFF),
    (Fraction(2**128 - 2**103), 0x7F800000),
    (Fraction(10**400, 3), 0x7F800000),
    (Fraction(1, 10**400), 0x00000000),
    (Decimal("-0"), 0x80000000),
    (Decimal("1e-46"), 0x00000000),
    (Decimal("-1e39"), 0xFF800000),
    (Decimal("Infinity"), 0x7F800000),
    (Decimal("NaN"), 0x7FC00000),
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


@pytest.mark.parametrize("outcomes", ["123", b"\x00\x00\x80\x3f", bytearray(4), [1.0, "2"], [None],
                                      [1.0, Decimal("sNaN")]],
                         ids=["str", "bytes", "bytearray", "str element", "None element", "signalling Decimal"])
def test_what_is_not_numbers_is_a_type_error(outcomes):
    with pytest.raises(TypeError):
        tavro32.average(outcomes)


def test_contiguous_float32_is_passed_without_a_copy(np):
    a = np.arange(10, dtype=np.float32)
    assert tavro32._as_binary32(a) is a  # its buffer taken by the extension
    b = array.array("f", [1.0, 2.0])
    assert tavro32._as_binary32(b).address == b.buffer_info()[0]
    strided = np.arange(10, dtype=np.float32)[::2]
    assert tavro32._as_binary32(strided).address != strided.ctypes.data


# --- Objects are read as what they hold -----------------------------------

ONE_AND_TWO = 0x3FF8000000000000  # the average of 1 and 2


def be(ctype):
    return ctype.__ctype_be__


@pytest.mark.parametrize("make", [
    lambda: (ctypes.c_double * 2)(1.0, 2.0),        # '<d'
    lambda: (ctypes.c_int * 2)(1, 2),               # '<i'
    lambda: (ctypes.c_long * 2)(1, 2),              # '<l' of 8 bytes, as ctypes names it
    lambda: (ctypes.c_uint16 * 2)(1, 2),
    lambda: (ctypes.c_float * 2)(1.0, 2.0),         # '<f', passed as it is
    lambda: (be(ctypes.c_double) * 2)(1.0, 2.0),    # '>d'
    lambda: (be(ctypes.c_int64) * 2)(1, 2),
    lambda: (be(ctypes.c_float) * 2)(1.0, 2.0),     # '>f'
    lambda: array.array("d", [1.0, 2.0]),
    lambda: array.array("q", [1, 2]),
    lambda: memoryview(array.array("i", [1, 2])),
    lambda: (ctypes.c_double * 3)(1.0, 2.0, 9.0)[:2],
], ids=["<d", "<i", "<l", "<H", "<f", ">d", ">q", ">f", "array d", "array q", "memoryview i", "ctypes slice"])
def test_a_buffer_of_numbers_in_any_byte_order_is_read_as_its_plain_form(make):
    assert_bits(tavro32.average(make()), ONE_AND_TWO, "average of 1 and 2")


def test_a_big_endian_buffer_keeps_every_bit():
    # A signalling NaN and a negative zero: swapped, never rounded.
    patterns = [0x7F800001, 0x80000000, 0x00000001]
    plain = STATS["MAX"](as_array(patterns))
    assert_bits(tavro32.maximum(as_big_endian_ctypes(patterns)), tavro32.bits(plain), "maximum, '>f'")
    assert_bits(tavro32.minimum(as_big_endian_ctypes(patterns[1:])), tavro32.bits(STATS["MIN"](as_array(patterns[1:]))), "minimum, '>f'")


@pytest.mark.parametrize("make", [
    lambda: b"\x00\x00\xc0\x3f\x00\x00\x20\x40",
    lambda: bytearray(8),
    lambda: memoryview(bytes(8)),
    lambda: array.array("B", [1, 2]),
    lambda: array.array("b", [1, 2]),
    lambda: (ctypes.c_char * 8)(),
    lambda: (ctypes.c_ubyte * 8)(),
    lambda: memoryview(bytearray(8)).cast("c"),
], ids=["bytes", "bytearray", "memoryview of bytes", "array B", "array b", "c_char", "c_ubyte", "format c"])
def test_raw_bytes_are_refused_whatever_holds_them(make):
    with pytest.raises(TypeError, match=r"raw bytes .*memoryview\(data\)\.cast\('f'\)"):
        tavro32.average(make())


def test_an_mmap_is_refused_and_read_through_a_cast():
    with mmap.mmap(-1, 8) as mapped:
        mapped.write(struct.pack("<2f", 1.5, 2.5))
        with pytest.raises(TypeError, match="raw bytes"):
            tavro32.average(mapped)
        view = memoryview(mapped).cast("f")
        assert_bits(tavro32.average(view), 0x4000000000000000, "average of an mmap cast to 'f'")
        view.release()


@pytest.mark.parametrize("make", [
    lambda: [[1.0, 2.0], [3.0, 4.0]],
    lambda: [(1.0, 2.0)],
    lambda: [1.0, [2.0]],
    lambda: memoryview(struct.pack("<4f", 1, 2, 3, 4)).cast("B").cast("f", (2, 2)),
], ids=["nested lists", "tuples", "a list inside", "2-D memoryview"])
def test_two_dimensional_outcomes_are_refused_naming_the_column_choice(make):
    with pytest.raises(ValueError, match="pick one"):
        tavro32.average(make())


def test_two_dimensional_numpy_arrays_are_refused(np):
    for outcomes in (np.ones((4, 3), dtype=np.float32), np.ones((4, 3)), np.ones((1, 1, 1), dtype=np.float32)):
        with pytest.raises(ValueError, match=r"pick one \(df\[name\]"):
            tavro32.average(outcomes)


NUMPY_TYPES = ["float16", "float32", "float64", "longdouble", "int8", "int16", "int32", "int64",
               "uint8", "uint16", "uint32", "uint64"]


@pytest.mark.parametrize("dtype", NUMPY_TYPES)
def test_a_numpy_scalar_of_any_type_is_one_outcome(np, dtype):
    for outcomes in (np.dtype(dtype).type(3), np.array(3, dtype=dtype)):
        for fn in (tavro32.average, tavro32.minimum, tavro32.maximum):
            assert_bits(fn(outcomes), 0x4008000000000000, f"{fn.__name__}({type(outcomes).__name__} {dtype} 3)")
    assert_bits(tavro32.average(np.bool_(True)), 0x3FF0000000000000, "average(numpy.bool_(True))")
    assert_bits(tavro32.average(np.float64(1e39)), widened(0x7F800000), "a float64 scalar beyond the range")


def test_objects_with_an_array_interface_are_read_as_that_array(np):
    class HasArray:
        def __array__(self, dtype=None):
            return np.array([1.0, 2.0, 4.0])

        def __iter__(self):
            raise AssertionError("iterated, not read as its array")

    class HasInterface:
        def __init__(self):
            self.data = np.array([1.0, 2.0, 4.0], dtype=np.float32)
            self.__array_interface__ = self.data.__array_interface__

    class DtypeOfItsOwn:
        """Another library's array: a dtype that is no numpy or pandas one."""
        dtype = "Float64"

        def __array__(self, dtype=None):
            return np.array([1.0, 2.0, 4.0])

    for outcomes in (HasArray(), HasInterface(), DtypeOfItsOwn()):
        assert_bits(tavro32.average(outcomes, 2), ONE_AND_TWO, type(outcomes).__name__)


def test_a_series_and_an_index_are_read_as_their_arrays(np, pd):
    values = np.array([0.1, 2.5, 1e39, 3.0], dtype=np.float64)
    for fn in STATS.values():
        want = tavro32.bits(fn(values))
        for outcomes in (pd.Series(values), pd.Index(values), pd.Series(np.array([0.1, 2.5, np.inf, 3.0], dtype=np.float32)),
                         pd.array(values, dtype="Float64"), pd.Series(values, index=[9, 8, 7, 6])):
            assert_bits(fn(outcomes), want, f"{fn.__name__} of {type(outcomes).__name__}")

    class Uniterable(pd.Series):
        def __iter__(self):
            raise AssertionError("the Series was iterated value by value")

    assert_bits(tavro32.average(Uniterable([1.0, 2.0])), ONE_AND_TWO, "a Series is not iterated")
    assert_bits(tavro32.average(pd.Series([1, 2], dtype="Int64")), ONE_AND_TWO, "nullable Int64")


def test_a_series_first_of_all_and_a_memmap(tmp_path, pd):
    # In a fresh interpreter, before any numpy array was passed: the Series's
    # array is taken as it is; so is a numpy.memmap's.
    code = ("import numpy, pandas, tavro32\n"
            "print(hex(tavro32.bits(tavro32.average(pandas.Series(numpy.array([1, 2], dtype=numpy.float32))))))\n"
            "m = numpy.memmap(r'%s', dtype=numpy.float32, mode='w+', shape=(2,))\n"
            "m[:] = [1, 2]\n"
            "print(hex(tavro32.bits(tavro32.average(m))))\n" % (tmp_path / "m"))
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert run.stdout == "0x3ff8000000000000\n" * 2, run


def test_missing_values_in_pandas_are_refused(pd):
    for outcomes in (pd.array([1.5, None], dtype="Float32"), pd.Series([1, None], dtype="Int64")):
        with pytest.raises(TypeError, match="outcome 1 is not a number: <NA>"):
            tavro32.average(outcomes)


def test_a_dataframe_is_refused_naming_the_column_choice(np, pd):
    frame = pd.DataFrame(np.full((4, 3), 7.0), columns=["a", "b", "c"])
    with pytest.raises(ValueError, match=r"\(4, 3\) are 2-dimensional.*df\[name\]"):
        tavro32.average(frame)
    assert_bits(tavro32.average(frame["b"]), 0x401C000000000000, "average(df['b'])")


def test_the_groupby_of_an_analyst(np, pd):
    frame = pd.DataFrame({"key": np.repeat([1, 2], 3), "x": np.array([1, 2, 4, 8, 16, 33], dtype=np.float32)})
    got = frame.groupby("key")["x"].agg(tavro32.average)
    assert [tavro32.bits(v) for v in got] == [tavro32.bits(tavro32.average([1, 2, 4])),
                                              tavro32.bits(tavro32.average([8, 16, 33]))]


# --- Only what the call may read is converted --------------------------------

class Pulled:
    """An iterator of 1.0, 2.0, ... that counts what is taken from it."""

    def __init__(self, n):
        self.n, self.taken = n, 0

    def __iter__(self):
        return self

    def __next__(self):
        if self.taken == self.n:
            raise StopIteration
        self.taken += 1
        return float(self.taken)


@pytest.mark.parametrize("fn,count,taken", [
    (tavro32.average, 2, 2),
    (tavro32.average, None, 10),
    (tavro32.stdev, 5001, 0),            # over the limit: nothing is read
    (tavro32.average, 0, 0),
    (tavro32.average, -3, 0),
    (tavro32.minimum, 0, 1),             # MIN and MAX always read element 0
    (tavro32.maximum, -3, 1),
    (tavro32.maximum, 2**31, 0),         # the count's own error follows
])
def test_an_iterator_is_taken_up_to_what_is_read(fn, count, taken):
    outcomes = Pulled(10)
    try:
        fn(outcomes, count)
    except OverflowError:
        assert count == 2**31
    assert outcomes.taken == taken


def test_nothing_beyond_the_count_is_converted():
    assert_bits(tavro32.average([1.0, 2.0, "not read"], 2), ONE_AND_TWO, "a list with a count")
    assert_bits(tavro32.minimum([1.0, None], 0), 0x3FF0000000000000, "minimum, count 0")
    assert tavro32.is_overlimit(tavro32.average(["not read"] * 3, 5001))
    with pytest.raises(ValueError, match="count 4 exceeds the 3 outcomes given"):
        tavro32.average(Pulled(3), 4)
    with pytest.raises(ValueError, match="count 4 exceeds the 3 outcomes given"):
        tavro32.average([1.0, 2.0, 3.0], 4)
    with pytest.raises(TypeError, match="outcome 1 is not a number"):
        tavro32.average([1.0, "read"], 2)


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
    run = subprocess.run([sys.executable, "-c", "import sys, tavro32; tavro32.average([1.0]); print(sorted(m for m in sys.modules if m.split('.')[0] in ('numpy', 'pandas')))"],
                         capture_output=True, text=True, timeout=60)
    assert run.stdout == "[]\n", run


WHEEL_ADVICE = "reinstall the wheel (pip install --force-reinstall tavro32-VERSION-*.whl)"
SDIST_ADVICE = "build and install it again from the source distribution (pip install --force-reinstall"


def damaged_copy(tmp_path, built_from):
    """A copy of the installed package, as a wheel or the sdist's build leaves it."""
    copy = tmp_path / "tavro32"
    shutil.copytree(os.path.dirname(tavro32.__file__), copy, ignore=shutil.ignore_patterns("__pycache__"))
    version = f'__version__ = "{tavro32.__version__}"\n' + ('built_from = "sdist"\n' if built_from == "sdist" else "")
    (copy / "_version.py").write_text(version)
    return copy


def import_in(folder):
    code = ("import sys\ntry:\n    import tavro32\nexcept ImportError as e:\n"
            "    print(type(e).__name__, e)\nelse:\n    print('imported')\n")
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60,
                          cwd=folder, env=dict(os.environ, PYTHONPATH=str(folder)))


@pytest.mark.parametrize("built_from", ["wheel", "sdist"])
@pytest.mark.parametrize("missing", ["_tavro32.abi3.so", "libtavro32.so.1", "_version.py"])
def test_an_incomplete_install_is_one_import_error_naming_the_file(tmp_path, missing, built_from):
    copy = damaged_copy(tmp_path, built_from)
    (copy / missing).unlink()
    run = import_in(tmp_path)
    # Without _version.py nothing tells how it was installed: the wheel's words.
    advice = SDIST_ADVICE if built_from == "sdist" and missing != "_version.py" else WHEEL_ADVICE
    want = f"ImportError tavro32 is installed without {copy / missing}: the package is incomplete; {advice}"
    assert run.stdout.startswith(want), run


@pytest.mark.parametrize("built_from", ["wheel", "sdist"])
@pytest.mark.parametrize("keep,what", [
    (0, "is not a shared library"),
    (20, "is not a shared library"),
    (64, "is truncated"),
    (4096, "is truncated"),
    (-1, "is truncated"),        # all but the last byte
])
def test_a_damaged_library_is_refused_at_import(tmp_path, keep, what, built_from):
    copy = damaged_copy(tmp_path, built_from)
    library = copy / "libtavro32.so.1"
    data = library.read_bytes()
    library.write_bytes(data[:keep])
    run = import_in(tmp_path)
    advice = SDIST_ADVICE if built_from == "sdist" else WHEEL_ADVICE
    assert run.stdout.startswith(f"ImportError tavro32's library {library} {what}"), run
    assert f"the package is damaged; {advice}" in run.stdout, run


def test_a_library_the_loader_refuses_is_an_import_error(tmp_path):
    # A whole ELF file that is not the library: refused when loaded, at import.
    copy = damaged_copy(tmp_path, "wheel")
    shutil.copyfile(copy / "_tavro32.abi3.so", copy / "libtavro32.so.1")
    run = import_in(tmp_path)
    assert run.stdout.startswith(f"ImportError tavro32's library {copy / 'libtavro32.so.1'} cannot be loaded ("), run
    assert WHEEL_ADVICE in run.stdout, run


# --- Times and durations are not outcomes ------------------------------------

TIME_ADVICE = r"s\.astype\('int64'\).*s\.dt\.total_seconds\(\)"


def time_columns(np, pd):
    hours = pd.date_range("2024-01-01", periods=300, freq="h")
    return [
        (pd.Series(hours), "are times"),
        (hours, "are times"),
        (pd.Series(pd.to_timedelta(["1h", "2h", "3h"])), "are durations"),
        (np.array(hours, dtype="datetime64[ns]"), "are times"),
        (np.array(hours, dtype="datetime64[s]"), "are times"),
        (np.array(["2024-01-01", "2024-01-02"], dtype="datetime64[D]"), "are times"),
        (np.array([1, 2], dtype="timedelta64[ns]"), "are durations"),
        (np.array([1, 2], dtype="timedelta64[m]"), "are durations"),
        (pd.Series(pd.date_range("2024-01-01", periods=3, tz="Europe/Paris")), "are times"),
        (pd.Series(pd.period_range("2024-01", periods=3, freq="M")), "are periods"),
        (pd.Series(pd.interval_range(0, 3)), "are intervals"),
        (np.datetime64("2024-01-01"), "are times"),
    ]


def test_times_and_durations_are_refused_saying_how_to_get_numbers(np, pd):
    for outcomes, what in time_columns(np, pd):
        for fn in STATS.values():
            with pytest.raises(TypeError, match=what + ", not numbers; make them numbers first: " + TIME_ADVICE):
                fn(outcomes)
            with pytest.raises(TypeError, match=what):
                fn(outcomes, 1)


def test_a_missing_time_is_named_nat(np, pd):
    for outcomes in (np.array(["2024-01-01", "NaT", "2024-01-03"], dtype="datetime64[s]"),
                     pd.Series(pd.to_datetime(["2024-01-01", None, "2024-01-03"])),
                     pd.Series(pd.to_datetime(["2024-01-01", None, "2024-01-03"]).tz_localize("UTC")),
                     pd.Series(pd.to_timedelta(["1h", None, "3h"]))):
        with pytest.raises(TypeError, match="outcome 1 is NaT") as raised:
            tavro32.average(outcomes)
        assert "None" not in str(raised.value)


def test_times_among_numbers_are_refused_at_their_index(np, pd):
    for value, what in [(np.datetime64("2024-01-01"), "a time"), (np.timedelta64(3, "s"), "a duration"),
                        (np.datetime64("NaT"), "NaT"), (pd.NaT, "NaT"), (pd.Timestamp("2024-01-01"), "a time"),
                        (pd.Timedelta("1h"), "a duration"), (pd.Period("2024-01", freq="M"), "a pandas Period"),
                        (datetime.datetime(2024, 1, 1), "a time"), (datetime.date(2024, 1, 1), "a time"),
                        (datetime.timedelta(hours=1), "a duration")]:
        for outcomes in ([1.0, value], (1.0, value), np.array([1.0, value], dtype=object), iter([1.0, value])):
            with pytest.raises(TypeError, match=f"outcome 1 is {what}.*make them numbers first"):
                tavro32.average(outcomes)


def test_the_numbers_a_time_column_is_made_of_are_read(np, pd):
    durations = pd.Series(pd.to_timedelta(["1h", "2h", "3h"]))
    assert_bits(tavro32.average(durations.dt.total_seconds()), tavro32.bits(tavro32.average([3600, 7200, 10800])),
                "average of total_seconds()")
    times = pd.Series(pd.date_range("2024-01-01", periods=3, freq="D"))
    assert_bits(tavro32.minimum(times.astype("int64")), tavro32.bits(tavro32.minimum([times[0].value])), "astype('int64')")


# --- Nullable pandas columns ---------------------------------------------------

@pytest.mark.parametrize("dtype", ["Float32", "Float64", "Int64", "Int8", "UInt32", "UInt64", "boolean"])
def test_a_nullable_column_without_na_is_its_numbers(np, pd, dtype, monkeypatch):
    values = [0.1, 2.5, 1e30, -3.0, 7.0] if dtype.startswith("Float") else [1, 0, 1, 1, 0]
    if dtype in ("Int64", "UInt64"):
        values = [2**60 + 2**36 + 1, 3, 2**53 + 1, 16777217, 0]
    plain = np.array(values, dtype=pd.array([], dtype=dtype).dtype.numpy_dtype)
    # Converted in one step, never element by element.
    monkeypatch.setattr(tavro32, "to_binary32", None)
    for fn in STATS.values():
        for count in (None, 3):
            want = tavro32.bits(fn(plain, count))
            for outcomes in (pd.Series(values, dtype=dtype), pd.array(values, dtype=dtype),
                             pd.Index(values, dtype=dtype) if dtype != "boolean" else pd.Series(values, dtype=dtype)):
                assert_bits(fn(outcomes, count), want, f"{fn.__name__} of {dtype} {type(outcomes).__name__}, count {count}")


def test_a_missing_value_past_the_count_is_not_read(pd):
    outcomes = pd.Series([1.0, 2.0, None], dtype="Float32")
    assert_bits(tavro32.average(outcomes, 2), ONE_AND_TWO, "count 2 before the NA")
    with pytest.raises(TypeError, match="outcome 2 is not a number: <NA>"):
        tavro32.average(outcomes)
    with pytest.raises(TypeError, match="outcome 0 is not a number: <NA>"):
        tavro32.minimum(pd.Series([None, 1], dtype="Int64"), 0)


# --- Lists and tuples, converted by the extension --------------------------------

class Float(float):
    pass


def list_values():
    nans = [struct.unpack("<d", struct.pack("<Q", p))[0] for p in
            (0x7FF8000000000001, 0xFFF0000020000001, 0x7FF4000000000000, 0x7FF0000000000001)]
    return ([0.1, -0.0, 1e39, -1e39, float.fromhex("0x1.ffffffp127"), float.fromhex("0x1p-150"),
             float.fromhex("0x1.8p-149"), math.inf, 3.0, 16777217, -16777217, 2**53, -(2**53), 2**53 + 1,
             2**60 + 2**36 + 1, -(2**63), 2**64, True, Float(0.1), Fraction(1, 3), Decimal("2.5")]
            + nans + [rounding_double(p) for p in (0x00000001, 0x3F800001, 0x7F7FFFFF, 0x807FFFFF)])


def test_a_list_or_tuple_is_rounded_as_every_other_input(np):
    values = list_values()
    converted = bytes(tavro32.to_binary32(values))   # each value rounded by the package's rules
    for fn in (tavro32.maximum, tavro32.minimum):
        for i in range(len(values)):
            one = np.frombuffer(converted[4 * i:4 * i + 4], dtype=np.float32)
            want = tavro32.bits(fn(one))
            for outcomes in ([values[i]], (values[i],), [values[i], 0.0][:1]):
                assert_bits(fn(outcomes), want, f"{fn.__name__}({values[i]!r}) as {type(outcomes).__name__}")
    whole = np.frombuffer(converted, dtype=np.float32)
    for fn in STATS.values():
        want = tavro32.bits(fn(whole))
        for outcomes in (values, tuple(values), iter(values)):
            assert_bits(fn(outcomes), want, f"{fn.__name__} of all, as {type(outcomes).__name__}")


def test_a_list_of_0d_arrays_is_their_values(np):
    assert_bits(tavro32.average([np.array(1.0), np.array(2, dtype=np.int8)]), ONE_AND_TWO, "0-d arrays")


def test_a_list_changed_while_it_is_converted_is_an_error_not_a_crash():
    outcomes = [1.0, 2.0, 3.0]

    class Shrinks:
        def __index__(self):
            outcomes.clear()
            return 1

    outcomes.insert(1, Shrinks())
    with pytest.raises(IndexError):
        tavro32.average(outcomes)


@pytest.mark.parametrize("outcomes,error,message", [
    ([1.0, "2"], TypeError, "outcome 1 is not a number: '2'"),
    ((1.0, None), TypeError, "outcome 1 is not a number: None"),
    ([1.0, [2.0]], ValueError, r"outcome 1 is itself a sequence \(list\): .*pick one"),
    ([1.0, 2.0, 3.0, object()], TypeError, "outcome 3 is not a number: <object"),
])
def test_a_refused_item_of_a_list_is_named(outcomes, error, message):
    with pytest.raises(error, match=message):
        tavro32.average(outcomes)


# --- Nothing is converted past the limit ------------------------------------

class Lengthy:
    """An object with a length and nothing behind it."""

    def __len__(self):
        return 10**12

    def __iter__(self):
        raise AssertionError("iterated")

    def __getitem__(self, index):
        raise AssertionError("read")


def test_more_outcomes_than_the_limit_are_answered_without_converting_them(np):
    limit = tavro32.max_trials()
    for outcomes in (["not read"] * (limit + 1), ("not read",) * 10**6, Lengthy(),
                     np.array(["not read"] * (limit + 1), dtype=object), np.zeros(limit + 1, dtype=np.float64),
                     array.array("d", [0.0]) * (limit + 1)):
        for fn in STATS.values():
            assert tavro32.is_overlimit(fn(outcomes)), f"{fn.__name__} of {type(outcomes).__name__}"
    assert_bits(tavro32.average([1.0, 2.0] + ["not read"] * limit, 2), ONE_AND_TWO, "a count within the limit")


def test_an_iterator_is_read_for_one_more_than_the_limit():
    limit = tavro32.max_trials()
    assert tavro32.is_overlimit(tavro32.average(itertools.count()))
    for n, taken, overlimit in [(10**6, limit + 1, True), (limit + 1, limit + 1, True), (limit, limit, False)]:
        outcomes = Pulled(n)
        assert tavro32.is_overlimit(tavro32.average(outcomes)) == overlimit
        assert outcomes.taken == taken


# --- A count is an integer ---------------------------------------------------

@pytest.mark.parametrize("outcomes", [[1.0, 2.0], (1.0, 2.0), array.array("f", [1.0, 2.0]), iter([1.0, 2.0])],
                         ids=["list", "tuple", "array", "iterator"])
@pytest.mark.parametrize("count", [True, False])
def test_a_bool_is_not_a_count(outcomes, count):
    with pytest.raises(TypeError, match=f"count must be an int, not the truth value {count}"):
        tavro32.average(outcomes, count)


def test_a_numpy_bool_is_not_a_count_and_a_numpy_int_is(np):
    with pytest.raises(TypeError, match="count must be an int, not the truth value True"):
        tavro32.average([1.0, 2.0], np.bool_(True))
    assert_bits(tavro32.average([1.0, 2.0, 9.0], np.int64(2)), ONE_AND_TWO, "count numpy.int64(2)")
    assert_bits(tavro32.average(iter([1.0, 2.0, 9.0]), np.uint8(2)), ONE_AND_TWO, "count numpy.uint8(2)")


# --- Objects that say one thing and give another ---------------------------

class Misleading:
    """An object whose len() is not the number of outcomes it iterates."""

    def __init__(self, length, values):
        self.length, self.values = length, values

    def __len__(self):
        return self.length

    def __iter__(self):
        return iter(self.values)


@pytest.mark.parametrize("length,values,count", [
    (4000, [1.0, 2.0, 3.0], None),     # fewer than it says: never read past them
    (10, [1.0, 2.0, 3.0], 5),
    (3, [1.0, 2.0, 3.0, 4.0, 5.0], None),
], ids=["fewer", "fewer than the count", "more"])
def test_an_object_whose_length_is_not_what_it_gives_is_refused(length, values, count):
    for fn in STATS.values():
        with pytest.raises(ValueError, match=f"len\\(\\) of the outcomes is {length}, but"):
            fn(Misleading(length, values), count)


@pytest.mark.parametrize("dtype", ["complex64", "complex128"])
def test_a_complex_numpy_scalar_in_a_list_is_refused_not_cut_to_its_real_part(np, dtype):
    for value in (getattr(np, dtype)(1 + 2j), getattr(np, dtype)(1)):
        with pytest.raises(TypeError, match="outcome 1 is a complex number"):
            tavro32.average([0.5, value])


def test_a_long_double_in_a_list_is_rounded_once_as_in_an_array(np):
    if np.finfo(np.longdouble).nmant <= 52:
        pytest.skip("long double is no wider than double here")
    value = np.longdouble(1) + np.longdouble(2) ** -24 + np.longdouble(2) ** -60   # just above the tie
    assert_bits(tavro32.maximum(np.array([value])), widened(0x3F800001), "an array of long double")
    assert_bits(tavro32.maximum([value]), widened(0x3F800001), "a long double in a list")


def above(value):
    """A Decimal one unit in a digit past its last above value."""
    sign, digits, exponent = value.as_tuple()
    return Decimal((sign, digits + (1,), exponent - 1))


@pytest.mark.parametrize("value,want", [
    (Decimal("1e-999999999"), 0x00000000),
    (Decimal("-9.9e-47"), 0x80000000),
    (Decimal("1e999999999"), 0x7F800000),
    (Decimal("-1.5e39"), 0xFF800000),
    (Decimal("9.99e38"), 0x7F800000),
    (Decimal("340282356779733661637539395458142568447"), 0x7F7FFFFF),   # just below the tie with infinity
    (Decimal(2.0 ** -150), 0x00000000),                                  # half the smallest: to even
    (above(Decimal(2.0 ** -150)), 0x00000001),                           # just above it
], ids=lambda v: str(v)[:24])
def test_a_decimal_of_any_exponent_is_rounded_at_once(value, want):
    # (Its exact ratio of integers would be a billion digits long.)
    assert_bits(tavro32.maximum([value]), widened(want), repr(value))


def test_a_numpy_string_in_a_list_is_named_as_not_a_number(np):
    for value in (np.str_("1.5"), np.bytes_(b"1.5")):
        with pytest.raises(TypeError, match="outcome 0 is not a number"):
            tavro32.average([value])


def test_a_mapping_is_refused_naming_its_values():
    # Iterated, a dict of trial -> outcome gives its trial numbers.
    for outcomes in ({1: 0.5, 2: 0.75}, {}):
        with pytest.raises(TypeError, match=r"outcomes are a mapping \(dict\).*list\(d.values\(\)\)"):
            tavro32.average(outcomes)
    assert_bits(tavro32.average({1: 1.0, 2: 2.0}.values()), ONE_AND_TWO, "a dict's values")


def test_a_set_is_refused_for_it_has_no_order():
    # The library's running sum and NaN rules depend on the outcomes' order.
    for outcomes in ({1.0, 2.0}, frozenset([1.0])):
        with pytest.raises(TypeError, match=r"outcomes are a set \((set|frozenset)\).*in trial order"):
            tavro32.average(outcomes)
