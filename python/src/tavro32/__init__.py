"""The trial statistics of libtavro32, bit for bit, from Python.

Each statistic calls the library's own export (``AVERAGE``, ``MIN``,
``MAX``, ``STDEV``) through the package's extension module and returns the
exact double the library left in its result location::

    >>> import tavro32
    >>> tavro32.average([3.0, 1.0, 2.0])
    2.0

Outcomes are binary32 values, as a host keeps them in a ``float`` array:

- a numpy ``float32`` array in native byte order and C order is passed as
  it is, without a copy; any other numpy array is converted to one
  (``numpy.ascontiguousarray(a, dtype=numpy.float32)``), and every array is
  read in C order, element 0 first. A masked array is read as its data
  when nothing is masked; with masked values it is a ``ValueError`` (pass
  ``a.compressed()``, the values that are not masked);
- an ``array.array('f')`` or a ``memoryview`` of format ``'f'`` (an
  ``mmap`` seen through one, a ``bytes`` object cast to ``'f'``) is passed
  without a copy when it is contiguous, read-only or not; any other object
  exposing a buffer of format ``'f'`` is passed without a copy when it is
  contiguous and writable, and copied once when not; a buffer that is not
  contiguous is copied once;
- any other iterable of numbers is converted once to binary32, rounding to
  nearest (ties to even), as a host storing each value in a ``float`` does:
  a value beyond the binary32 range becomes ``inf`` or ``-inf`` (``1e39`` is
  ``inf``), one below it a subnormal or a signed zero. An integer (``int``,
  numpy integers), a ``Fraction`` and a finite ``Decimal`` are rounded from
  their exact values (a signalling ``Decimal`` NaN is a ``TypeError``), a
  numpy float from its own value (a ``longdouble`` too); anything else
  (``float``, ...) from its ``float()`` value. A complex number is a
  ``TypeError``, its imaginary part zero or not.
  A list or tuple is converted by the extension in one pass.

Times and durations are not outcomes: numpy ``datetime64`` and
``timedelta64`` data of any unit, pandas datetime (tz-aware too),
timedelta, period and interval data, and ``datetime`` objects are a
``TypeError`` that says how to make numbers of them (``s.astype('int64')``,
``s.dt.total_seconds()``); a missing time is named ``NaT``.

A pandas Series or Index, or any object with ``__array__`` or
``__array_interface__``, is read as that array (``pd.NA`` is a
``TypeError``); a two-dimensional object (DataFrame, 2-D array, rows) is a
``ValueError`` saying to pick a column; a buffer of raw bytes (format
``B``, ``b``, ``c``: bytes, bytearray, mmap) is a ``TypeError``; a buffer of
numbers with a byte-order prefix (``<d``, ``>f``) is read like its plain
form; a numpy scalar of any dtype is one outcome. A nullable pandas column
(``Int64``, ``Float32``, ``boolean``) is converted in one step when it holds
no ``pd.NA``. Only the outcomes the call may read (the count's worth) are
converted; without a count, outcomes more than the limit are not converted
at all (an iterator is read for one more than the limit), and the result is
``OVERLIMIT_RESULT``. An object with a length is taken at its length: one
whose iteration gives fewer or more outcomes than ``len()`` says is a
``ValueError``; a mapping (whose iteration gives its keys) and a set (which
has no order) are a ``TypeError``.

numpy is optional: it is only used when the outcomes are a numpy array.

The count defaults to the number of outcomes. An explicit ``count`` (an
``int`` or anything with ``__index__``, but not a ``bool``) is
passed on as the library receives it, zero, negative or above the trial
limit included, with two exceptions that would make the library read past
the outcomes given, both a ``ValueError`` raised before any call: a count
within the limit that exceeds the number of outcomes, and ``minimum`` or
``maximum`` of no outcome at all (they always read element 0). A count above
the limit reads no outcome and gives ``OVERLIMIT_RESULT``. A count outside
the signed 32-bit range cannot be passed at all: ``OverflowError``.

Special results are told apart by their bits (a NaN never compares equal,
not even to itself): ``is_overlimit(x)``, ``is_domain_nan(x)``, or
``bits(x) == DOMAIN_NAN_BITS``.

The domain error of ``STDEV``'s square root (fewer than two outcomes, or a
variance made negative by cancellation) is shown by the library itself: it
writes one line, ``CAPTION: sqrt: DOMAIN error``, to file descriptor 2 of
the process (not through ``sys.stderr``), and then, only when the process
has a controlling terminal, writes ``(press Enter to continue)`` to that
terminal and waits for Enter there; Ctrl-C ends that wait as well (the
library stores ``DOMAIN_NAN``, then Python raises ``KeyboardInterrupt``), as
long as Python's own SIGINT handler is in place. A process without a
controlling terminal (a Jupyter kernel, a service, a job under ``setsid``)
gets the line and the call returns ``DOMAIN_NAN`` at once.

The library used is the ``libtavro32.so.1`` inside this package, loaded by
its path; ``load(path)`` makes the module use another build.
"""

from __future__ import annotations

import array
import collections.abc
import ctypes
import datetime
import itertools
import math
import operator
import os
import struct
import sys
from typing import Any, Iterable, Optional, SupportsFloat, SupportsIndex, Union


_HERE = os.path.dirname(os.path.abspath(__file__))


def _reinstall_advice() -> str:
    """How to put the package right, in the words of how it was installed:
    the sdist's build marks its _version.py; a wheel's has no mark."""
    try:
        with open(os.path.join(_HERE, "_version.py"), encoding="utf-8") as f:
            from_sdist = 'built_from = "sdist"' in f.read()
    except OSError:
        from_sdist = False
    if from_sdist:
        return ("build and install it again from the source distribution (pip install --force-reinstall "
                "--no-build-isolation --no-index tavro32-VERSION.tar.gz) and read its build log")
    return "reinstall the wheel (pip install --force-reinstall tavro32-VERSION-*.whl)"


def _elf_problem(path: str) -> Optional[str]:
    """Why the file at path is not a whole ELF shared object, or None. Its
    header gives where the section headers end, which is the file's end."""
    try:
        with open(path, "rb") as f:
            header = f.read(64)
            size = os.fstat(f.fileno()).st_size
    except OSError as error:
        return f"cannot be read ({error.strerror})"
    if len(header) < 52 or header[:4] != b"\x7fELF" or header[4] not in (1, 2) or header[5] not in (1, 2):
        return f"is not a shared library (its {size} bytes have no ELF header)"
    order = "<" if header[5] == 1 else ">"
    if header[4] == 2:
        if len(header) < 64:
            return f"is truncated ({size} bytes)"
        offset, entry, number = struct.unpack_from(order + "Q", header, 0x28)[0], *struct.unpack_from(order + "2H", header, 0x3A)
    else:
        offset, entry, number = struct.unpack_from(order + "I", header, 0x20)[0], *struct.unpack_from(order + "2H", header, 0x2E)
    end = offset + entry * number
    if end > size:
        return f"is truncated ({size} bytes of the {end} its header gives)"
    return None


# What an install puts beside this file: a copy without one of them, or
# with a damaged library, fails here, naming it, rather than at the first
# call or as a circular import.
for _name in ("_tavro32.abi3.so", "libtavro32.so.1", "_version.py"):
    _path = os.path.join(_HERE, _name)
    if not os.path.isfile(_path):
        raise ImportError(f"tavro32 is installed without {_path}: the package is incomplete; "
                          f"{_reinstall_advice()}", name="tavro32", path=_path)
_problem = _elf_problem(os.path.join(_HERE, "libtavro32.so.1"))
if _problem is not None:
    raise ImportError(f"tavro32's library {os.path.join(_HERE, 'libtavro32.so.1')} {_problem}: the package is "
                      f"damaged; {_reinstall_advice()}", name="tavro32", path=os.path.join(_HERE, "libtavro32.so.1"))
del _name, _path, _problem

from . import _tavro32  # noqa: E402
from ._version import __version__  # noqa: E402

import atexit  # noqa: E402

# Before the interpreter ends, the terminal is put back should Ctrl-C have
# ended a wait in a thread that is still running (a daemon).
atexit.register(_tavro32.restore_terminal)
del atexit

__all__ = [
    "DOMAIN_NAN",
    "DOMAIN_NAN_BITS",
    "Library",
    "OVERLIMIT_BITS",
    "OVERLIMIT_RESULT",
    "average",
    "bits",
    "bundled_library_path",
    "is_domain_nan",
    "is_overlimit",
    "load",
    "maximum",
    "max_trials",
    "minimum",
    "stdev",
    "to_binary32",
    "__version__",
]

#: Bit pattern of the value every statistic stores for a count above the limit.
OVERLIMIT_BITS: int = _tavro32.OVERLIMIT_BITS
#: Bit pattern of the quiet NaN ``stdev`` gives after a square-root domain error.
DOMAIN_NAN_BITS: int = _tavro32.DOMAIN_NAN_BITS


def _from_bits(pattern: int) -> float:
    return struct.unpack("<d", struct.pack("<Q", pattern))[0]


#: 1.797693e308: the decimal, not ``sys.float_info.max``; compares equal to itself.
OVERLIMIT_RESULT: float = _from_bits(OVERLIMIT_BITS)
#: A NaN: compare with ``is_domain_nan`` (or ``bits``), never with ``==``.
DOMAIN_NAN: float = _from_bits(DOMAIN_NAN_BITS)

_FLT_MAX = float.fromhex("0x1.fffffep127")
_BINARY32_FORMATS = ("f", "<f", "=f", "@f") if sys.byteorder == "little" else ("f", ">f", "=f", "@f")

#: What the statistics take: a numpy array, a buffer of binary32 values, or
#: any iterable of numbers (see the module's documentation).
Outcomes = Union[memoryview, "array.array[float]", Iterable[Union[SupportsFloat, SupportsIndex]]]


def bits(value: float) -> int:
    """The 64-bit pattern of a double, as an unsigned int.

    ``bits(DOMAIN_NAN) == DOMAIN_NAN_BITS``; use it to compare results
    exactly, NaN payloads and the sign of zero included.
    """
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def is_overlimit(value: float) -> bool:
    """True exactly when value has the bits of ``OVERLIMIT_RESULT``."""
    return bits(value) == OVERLIMIT_BITS


def is_domain_nan(value: float) -> bool:
    """True exactly when value has the bits of ``DOMAIN_NAN``.

    Every domain error gives these bits; so does ``stdev`` passing on a NaN
    outcome whose widened bits happen to be these (binary32 0x7FC00100),
    which shows no error line.
    """
    return bits(value) == DOMAIN_NAN_BITS


def _int_to_binary32(value: int) -> float:
    """value rounded once, to nearest with ties to even, to binary32 (as a float)."""
    magnitude = abs(value)
    extra = magnitude.bit_length() - 24
    if extra > 0:
        # Keep 24 significant bits; float() of an int would round twice.
        kept, rest = divmod(magnitude, 1 << extra)
        half = 1 << (extra - 1)
        if rest > half or (rest == half and kept & 1):
            kept += 1
        magnitude = kept << extra
    rounded = math.inf if magnitude > _FLT_MAX else float(magnitude)
    return -rounded if value < 0 else rounded


_TIME_ADVICE = ("make them numbers first: s.astype('int64') (counts of the dtype's unit, from 1970 for "
                "times) or s.dt.total_seconds() (durations in seconds)")


def _time_outcomes(dtype: Any, nat: Optional[int]) -> TypeError:
    """The refusal of a column of times, durations, periods or intervals."""
    what = {"M": "times", "m": "durations"}.get(getattr(dtype, "kind", ""))
    if what is None:
        what = "periods" if type(dtype).__name__ == "PeriodDtype" else "intervals"
    missing = f"; outcome {nat} is NaT (a missing time)" if nat is not None else ""
    return TypeError(f"outcomes of dtype {dtype} are {what}, not numbers{missing}; {_TIME_ADVICE}")


def _one_column(what: str) -> ValueError:
    return ValueError(f"{what}: the statistics take one column of outcomes; pick one "
                      f"(df[name] of a DataFrame, a[:, j] of an array, [row[j] for row in rows] of rows)")


def _raw_bytes(format: str) -> TypeError:
    return TypeError(f"outcomes are raw bytes (buffer format {format!r}); "
                     f"for binary32 data pass memoryview(data).cast('f')")


def _rational_to_binary32(numerator: int, denominator: int) -> float:
    """numerator / denominator (denominator > 0) rounded once, to nearest
    with ties to even, to binary32 (as a float)."""
    if numerator == 0:
        return 0.0
    magnitude = abs(numerator)
    # 2**exponent <= magnitude / denominator < 2**(exponent + 1)
    exponent = magnitude.bit_length() - denominator.bit_length()
    if (magnitude << max(0, -exponent)) < (denominator << max(0, exponent)):
        exponent -= 1
    if exponent > 127:
        rounded = math.inf
    else:
        # The place of the last of 24 significant bits, or of a subnormal's.
        quantum = max(exponent - 23, -149)
        if quantum >= 0:
            kept, rest = divmod(magnitude, denominator << quantum)
            whole = denominator << quantum
        else:
            kept, rest = divmod(magnitude << -quantum, denominator)
            whole = denominator
        if 2 * rest > whole or (2 * rest == whole and kept & 1):
            kept += 1
        rounded = math.ldexp(float(kept), quantum)  # exact: kept has at most 25 bits
        if rounded > _FLT_MAX:
            rounded = math.inf
    return -rounded if numerator < 0 else rounded


def _time_like(value: Any) -> Optional[str]:
    """What value is when it is a time, a duration or a pandas period or
    interval rather than a number, or None."""
    np = sys.modules.get("numpy")
    if np is not None and isinstance(value, (np.datetime64, np.timedelta64)):
        if np.isnat(value):
            return "NaT (a missing time)"
        return "a time" if isinstance(value, np.datetime64) else "a duration"
    pd = sys.modules.get("pandas")
    if pd is not None:
        if value is pd.NaT:
            return "NaT (a missing time)"
        if isinstance(value, (pd.Period, pd.Interval)):
            return f"a pandas {type(value).__name__}"
    if isinstance(value, (datetime.date, datetime.time)):
        return "a time"
    if isinstance(value, datetime.timedelta):
        return "a duration"
    return None


def _rounded_double(index: int, value: Any) -> float:
    """The outcome at index as the binary32 value it is stored as, in a float."""
    if isinstance(value, float):
        return value
    if type(value) is not int:
        # (Before __index__: a numpy timedelta64 has one.)
        what = _time_like(value)
        if what is not None:
            raise TypeError(f"outcome {index} is {what}, not a number: {value!r}; {_TIME_ADVICE}")
    try:
        return _int_to_binary32(operator.index(value))
    except TypeError:
        pass
    numbers = sys.modules.get("numbers")
    if numbers is not None and isinstance(value, numbers.Rational):
        # A Fraction, exactly: float() first would round twice.
        return _rational_to_binary32(int(value.numerator), int(value.denominator))
    decimal = sys.modules.get("decimal")
    if decimal is not None and isinstance(value, decimal.Decimal):
        if value.is_snan():
            raise TypeError(f"outcome {index} is a signalling NaN ({value!r}), not a number")
        if not value.is_finite():
            return float(value)
        if value.is_zero():
            return -0.0 if value.is_signed() else 0.0
        # Out of range by its exponent alone (at least 1e39, or below 1e-46,
        # under half the smallest subnormal), whose exact ratio of integers
        # may be too long to compute.
        if value.adjusted() >= 39:
            return -math.inf if value.is_signed() else math.inf
        if value.adjusted() <= -47:
            return -0.0 if value.is_signed() else 0.0
        numerator, denominator = value.as_integer_ratio()
        return _rational_to_binary32(numerator, denominator)
    if isinstance(value, (str, bytes, bytearray)):  # numpy's str_ and bytes_ too
        raise TypeError(f"outcome {index} is not a number: {value!r}")
    if isinstance(value, complex) or (numbers is not None and isinstance(value, numbers.Complex)
                                      and not isinstance(value, numbers.Real)):
        # float() of a numpy complex would drop its imaginary part.
        raise TypeError(f"outcome {index} is a complex number, not an outcome: {value!r}; "
                        f"pass the real numbers you mean (value.real, abs(value))")
    np = sys.modules.get("numpy")
    if np is not None and isinstance(value, np.floating):
        # From its own width at once (a long double): float() would round twice.
        with np.errstate(over="ignore"):
            return float(np.float32(value))
    kind = type(value)
    if getattr(value, "ndim", None) == 0 and hasattr(value, "item") and hasattr(kind, "__len__"):
        # A 0-d array is the one value it holds.
        return _rounded_double(index, value[()])
    if hasattr(kind, "__len__"):
        raise _one_column(f"outcome {index} is itself a sequence ({kind.__name__})")
    if not hasattr(kind, "__float__"):
        raise TypeError(f"outcome {index} is not a number: {value!r}")
    return float(value)


def to_binary32(values: Iterable[Any]) -> "ctypes.Array[ctypes.c_float]":
    """values converted once to a new ctypes array of binary32.

    Each value is rounded to nearest (ties to even) as a C host storing it
    in a ``float`` does: beyond the range to ``inf``/``-inf``, below it to a
    subnormal or a signed zero, a NaN kept quiet with its payload's leading
    bits. An integer (``int``, ``bool``, numpy integers: anything with
    ``__index__``), a ``Fraction`` (any ``numbers.Rational``) and a finite
    ``Decimal`` are rounded from their exact values; a ``Decimal`` infinity
    or quiet NaN is that float, a signalling one is refused; a numpy float
    is rounded from its own value; any other object must have ``__float__``
    and is rounded from that double.
    Raises ``TypeError`` for a str, bytes or bytearray, or an element that is
    not a number (naming its index: a time, a duration, ``NaT``, ``pd.NA``,
    a complex number),
    ``ValueError`` for an element that is
    itself a sequence (rows of a table: pick a column).
    """
    if isinstance(values, (str, bytes, bytearray)):
        raise TypeError(f"outcomes must be numbers, not {type(values).__name__}")
    doubles = [value if type(value) is float else _rounded_double(index, value)
               for index, value in enumerate(values)]
    # ctypes stores each double with a C conversion to float: one rounding
    # to nearest, and an infinity where the value is out of range.
    return (ctypes.c_float * len(doubles))(*doubles)


# The extension takes these buffers itself (memoryview always), and
# converts lists and tuples itself, each outcome that is not a float or a
# small int as the package does.
_tavro32.pass_directly(array.array)
_tavro32.convert_items_with(_rounded_double)


class _Binary32:
    """The outcomes as the library reads them: an address, the number of
    outcomes given (of which the first ones the call may read are there),
    and whatever must stay alive while the library reads."""

    __slots__ = ("address", "length", "keep")

    def __init__(self, address: int, length: int, keep: object) -> None:
        self.address = address
        self.length = length
        self.keep = keep


# A real float for the address of no outcome at all; never read.
_NOTHING = (ctypes.c_float * 1)()


def _numpy_binary32(outcomes: Any, np: Any, wanted: Optional[int], limit: int) -> Any:
    if isinstance(outcomes, np.ma.MaskedArray):
        if np.ma.getmask(outcomes) is not np.ma.nomask and outcomes.mask.any():
            raise ValueError(
                f"the masked array has {int(np.ma.count_masked(outcomes))} masked outcomes; "
                f"pass a.compressed() for the ones that are not masked")
        outcomes = outcomes.data
    if outcomes.ndim > 1:
        raise _one_column(f"outcomes of shape {outcomes.shape} are {outcomes.ndim}-dimensional")
    if outcomes.ndim == 0:  # a numpy scalar or a 0-d array: one outcome
        outcomes = outcomes.reshape(1)
    length = len(outcomes)
    dtype = outcomes.dtype
    if dtype.kind in "mM":
        nat = np.isnat(outcomes)
        raise _time_outcomes(dtype, int(nat.argmax()) if nat.any() else None)
    if dtype.char == "f" and dtype.isnative and outcomes.flags.c_contiguous:
        if _tavro32.TAKES_BUFFERS:
            # The extension takes the buffer of exactly this type itself
            # (a subclass, numpy.memmap say, is seen as one).
            _tavro32.pass_directly(np.ndarray)
            return outcomes if type(outcomes) is np.ndarray else outcomes.view(np.ndarray)
        return _Binary32(outcomes.ctypes.data, length, outcomes)
    wanted = _converted(wanted, length, limit)
    if wanted == 0:
        return _Binary32(ctypes.addressof(_NOTHING), length, None)
    if wanted < length:
        outcomes = outcomes[:wanted]
    if dtype.kind not in "biuf":
        return _sequence_binary32(outcomes.tolist(), None, limit, length)
    if dtype.kind == "f":
        with np.errstate(all="ignore"):  # out of range becomes +-inf, as in C
            flat = np.ascontiguousarray(outcomes, dtype=np.float32)
    else:
        flat = np.ascontiguousarray(outcomes, dtype=np.float32)
    return _Binary32(flat.ctypes.data, length, flat)


_NATIVE = "<" if sys.byteorder == "little" else ">"
# Integer type codes by signedness, for the standard code of a given size.
_SIGNED = frozenset("bhilqn")
_UNSIGNED = frozenset("BHILQNP")
_SIZED = ({1: "b", 2: "h", 4: "i", 8: "q"}, {1: "B", 2: "H", 4: "I", 8: "Q"})


def _converted(wanted: Optional[int], length: int, limit: int) -> int:
    """How many of length outcomes a call that reads at most wanted (None:
    all) converts: none when there are more than the limit and no count."""
    if wanted is None:
        return length if length <= limit else 0
    return min(wanted, length)


def _buffer_binary32(view: memoryview, wanted: Optional[int], limit: int) -> _Binary32:
    if view.ndim > 1:
        raise _one_column(f"outcomes of shape {view.shape} are {view.ndim}-dimensional")
    format = view.format
    order = format[0] if format[:1] in ("@", "=", "<", ">", "!") else "@"
    code = format[1:] if format[:1] in ("@", "=", "<", ">", "!") else format
    order = {"@": _NATIVE, "=": _NATIVE, "!": ">"}.get(order, order)
    if code in ("B", "b", "c"):
        raise _raw_bytes(format)
    length = 1 if view.ndim == 0 else len(view)
    if length == 0:  # (older ctypes give an empty array an itemsize of 0)
        return _Binary32(ctypes.addressof(_NOTHING), 0, None)
    wanted = _converted(wanted, length, limit)
    if wanted == 0:
        return _Binary32(ctypes.addressof(_NOTHING), length, None)
    if view.ndim == 1 and wanted < length:
        view = view[:wanted]
    if code == "f" and view.itemsize == 4:
        if order != _NATIVE:
            # The same bits in the other byte order: swapped, never rounded.
            swapped = array.array("f", view.tobytes())
            swapped.byteswap()
            return _Binary32(swapped.buffer_info()[0] if swapped else ctypes.addressof(_NOTHING),
                             length, swapped)
        count = view.nbytes // 4
        if count == 0:
            return _Binary32(ctypes.addressof(_NOTHING), length, None)
        if not view.c_contiguous:
            view = memoryview(view.tobytes()).cast("f")
        if view.readonly:
            copy = (ctypes.c_float * count).from_buffer_copy(view)
            return _Binary32(ctypes.addressof(copy), length, copy)
        shared = (ctypes.c_float * count).from_buffer(view.cast("B"))
        return _Binary32(ctypes.addressof(shared), length, shared)
    # Any other type of number, in either byte order and size: unpacked as
    # what it is, then rounded as a list of those numbers would be.
    if code in _SIGNED or code in _UNSIGNED:
        code = _SIZED[code in _UNSIGNED].get(view.itemsize, code)
    try:
        if struct.calcsize(order + code) != view.itemsize:
            raise struct.error("size")
        values = [item[0] for item in struct.iter_unpack(order + code, view.tobytes())]
    except struct.error:
        raise TypeError(f"outcomes are a buffer of format {format!r}, which holds no numbers "
                        f"the statistics can read") from None
    return _sequence_binary32(values, None, limit, length)


def _sequence_binary32(values: Iterable[Any], wanted: Optional[int], limit: int,
                       length: Optional[int] = None) -> _Binary32:
    if isinstance(values, (str, bytes, bytearray)):
        if isinstance(values, str):
            raise TypeError(f"outcomes must be numbers, not {type(values).__name__}")
        raise _raw_bytes("B")
    if isinstance(values, collections.abc.Mapping):
        raise TypeError(f"outcomes are a mapping ({type(values).__name__}), whose iteration gives its keys: "
                        f"pass its outcomes in trial order, such as list(d.values())")
    if isinstance(values, collections.abc.Set):
        raise TypeError(f"outcomes are a set ({type(values).__name__}), which has no order, and the results "
                        f"depend on the outcomes' order: pass them as a list in trial order")
    if length is None and hasattr(type(values), "__len__"):
        length = len(values)
        wanted = _converted(wanted, length, limit)
        if wanted == 0:
            return _Binary32(ctypes.addressof(_NOTHING), length, None)
        if wanted < length:
            # Only what the call may read is converted.
            try:
                values = values[:wanted]
            except TypeError:
                pass
        # The count passed is len()'s: an object that gives fewer outcomes
        # than that would have the library read past them, one that gives
        # more would have some left out (one more than all of them tells).
        taken = list(itertools.islice(values, wanted + (wanted == length)))
        if len(taken) != wanted:
            given = ("more" if len(taken) > wanted else f"only {len(taken)}"
                     + (f" of the first {wanted}" if wanted < length else ""))
            raise ValueError(f"len() of the outcomes is {length}, but iterating them gives {given}; "
                             f"pass a list of them")
        values = taken
    elif length is None and wanted is not None:
        values = itertools.islice(values, wanted)
    elif length is None:
        # An iterator without a count: read for one more than the limit at
        # most; that many are answered as too many, unconverted.
        values = list(itertools.islice(values, limit + 1))
        if len(values) > limit:
            return _Binary32(ctypes.addressof(_NOTHING), len(values), None)
    converted = to_binary32(values)
    if length is None:
        length = len(converted)
    address = ctypes.addressof(converted) if len(converted) else ctypes.addressof(_NOTHING)
    return _Binary32(address, length, converted)


def _pandas_binary32(outcomes: Any, dtype: Any, wanted: Optional[int], limit: int) -> Any:
    """A pandas column (or extension array) of a dtype of pandas' own: times
    refused, a nullable column converted in one step, or None (read it as
    its array)."""
    import numpy as np
    if getattr(dtype, "kind", None) in ("m", "M") or type(dtype).__name__ in ("PeriodDtype", "IntervalDtype"):
        values = getattr(outcomes, "array", outcomes)
        nat = np.asarray(values.isna()) if hasattr(values, "isna") else None
        raise _time_outcomes(dtype, int(nat.argmax()) if nat is not None and nat.any() else None)
    numpy_dtype = getattr(dtype, "numpy_dtype", None)
    values = getattr(outcomes, "array", outcomes)
    if not isinstance(numpy_dtype, np.dtype) or numpy_dtype.kind not in "biuf" or not hasattr(values, "isna"):
        return None
    if getattr(values, "ndim", 1) != 1:
        return None
    length = len(values)
    wanted = _converted(wanted, length, limit)
    if wanted == 0:
        return _Binary32(ctypes.addressof(_NOTHING), length, None)
    if wanted < length:
        values = values[:wanted]
    missing = np.asarray(values.isna())
    if missing.any():
        index = int(missing.argmax())
        raise TypeError(f"outcome {index} is not a number: {values[index]!r}")
    flat = _numpy_binary32(values.to_numpy(dtype=numpy_dtype), np, None, limit)
    if isinstance(flat, _Binary32):
        flat.length = length
        return flat
    return _Binary32(flat.ctypes.data, length, flat) if wanted < length else flat


def _as_binary32(outcomes: Any, wanted: Optional[int] = None, limit: int = 5000) -> Any:
    """The outcomes for a call that reads at most wanted of them (None: all,
    or none when there are more than limit): a _Binary32, or a C-contiguous
    binary32 numpy array of one dimension, whose buffer the extension takes
    itself."""
    np = sys.modules.get("numpy")
    if np is not None and isinstance(outcomes, (np.ndarray, np.generic)):
        if isinstance(outcomes, np.generic):
            outcomes = np.asarray(outcomes)
        return _numpy_binary32(outcomes, np, wanted, limit)
    if isinstance(outcomes, (str, bytes, bytearray)):
        return _sequence_binary32(outcomes, wanted, limit)
    kind = type(outcomes)
    if hasattr(kind, "__array__") or hasattr(outcomes, "__array_interface__"):
        dtype = getattr(outcomes, "dtype", None) if hasattr(kind, "__array__") else None
        if dtype is not None and np is not None and not isinstance(dtype, np.dtype):
            # A dtype of pandas' own (nullable, datetime with a time zone, period, ...).
            converted = _pandas_binary32(outcomes, dtype, wanted, limit)
            if converted is not None:
                return converted
        # A pandas Series or Index, an extension array, any array-like: read
        # as the array it gives (numpy is there, or the object could not be).
        # The type's own __array__ first: asking a pandas object for the
        # attributes numpy looks for costs more than the call.
        import numpy as np
        values = outcomes.__array__() if hasattr(kind, "__array__") else np.asarray(outcomes)
        if not isinstance(values, np.ndarray):
            values = np.asarray(values)
        return _numpy_binary32(values, np, wanted, limit)
    try:
        view = memoryview(outcomes)
    except TypeError:
        return _sequence_binary32(outcomes, wanted, limit)
    return _buffer_binary32(view, wanted, limit)


# What each export reads: MIN and MAX always element 0; STDEV may wait on
# the terminal for its domain error.
_STAT_EXPORTS = {"AVERAGE": _tavro32.READS_ANY, "MIN": _tavro32.READS_FIRST,
                 "MAX": _tavro32.READS_FIRST, "STDEV": _tavro32.MAY_WAIT}


class Library:
    """One loaded build of libtavro32, with the statistics as methods.

    ``Library(path)`` loads the shared library at path (with ``dlopen``;
    a bare file name is taken relative to the current folder, never looked
    for on the library search path) and looks up its five exports; ``OSError`` if it cannot
    be loaded, ``AttributeError`` if an export is missing. The methods are
    those of the module: ``average``, ``minimum``, ``maximum``, ``stdev``,
    ``max_trials``.
    """

    def __init__(self, path: Union[str, "os.PathLike[str]"]) -> None:
        self.path = os.path.abspath(os.fspath(path))
        self._cdll = ctypes.CDLL(self.path)
        self._max_trials = self._cdll.MAXNUMTRIALS
        self._max_trials.restype = ctypes.c_int32
        self._max_trials.argtypes = []
        limit = self.max_trials()
        # Each statistic's export, called by the extension at its address.
        self._stats = {}
        for name, kind in _STAT_EXPORTS.items():
            address = ctypes.cast(getattr(self._cdll, name), ctypes.c_void_p).value
            self._stats[name] = _tavro32.Export(address, limit, name, kind, _as_binary32)
        self._average = self._stats["AVERAGE"]
        self._minimum = self._stats["MIN"]
        self._maximum = self._stats["MAX"]
        self._stdev = self._stats["STDEV"]

    def __repr__(self) -> str:
        return f"tavro32.Library({self.path!r})"

    def max_trials(self) -> int:
        """The trial limit, as the library's ``MAXNUMTRIALS`` returns it (5000)."""
        return int(self._max_trials())

    def _call(self, name: str, outcomes: Outcomes, count: Optional[int]) -> float:
        # The outcomes are converted first (TypeError), then the count is
        # checked (OverflowError, ValueError), then the export is called.
        return self._stats[name](outcomes, count)

    def average(self, outcomes: Outcomes, count: Optional[int] = None) -> float:
        """The library's ``AVERAGE``: see ``tavro32.average``."""
        return self._average(outcomes, count)

    def minimum(self, outcomes: Outcomes, count: Optional[int] = None) -> float:
        """The library's ``MIN``: see ``tavro32.minimum``."""
        return self._minimum(outcomes, count)

    def maximum(self, outcomes: Outcomes, count: Optional[int] = None) -> float:
        """The library's ``MAX``: see ``tavro32.maximum``."""
        return self._maximum(outcomes, count)

    def stdev(self, outcomes: Outcomes, count: Optional[int] = None) -> float:
        """The library's ``STDEV``: see ``tavro32.stdev``."""
        return self._stdev(outcomes, count)


_library: Optional[Library] = None


def bundled_library_path() -> str:
    """The path of the libtavro32.so.1 that comes inside this package."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "libtavro32.so.1")


def load(path: Optional[Union[str, "os.PathLike[str]"]] = None) -> Library:
    """Loads the build of libtavro32 at path, makes the module's functions
    use it from now on, and returns it.

    With no path, (re)loads the library that comes inside the package.
    Raises ``OSError`` when the file cannot be loaded and ``AttributeError``
    when it lacks one of the five exports; the module keeps the library it
    had then.
    """
    global _library
    library = Library(bundled_library_path() if path is None else path)
    _library = library
    return library


def _current() -> Library:
    return _library if _library is not None else load()


def max_trials() -> int:
    """The trial limit the library enforces, from its ``MAXNUMTRIALS`` (5000)."""
    return _current().max_trials()


def average(outcomes: Outcomes, count: Optional[int] = None) -> float:
    """The mean as the library's ``AVERAGE`` computes it.

    The outcomes are summed in binary32, rounding after every addition, and
    the sum divided by the count in binary32; the result is that float
    widened to a double. A count of 0 gives the default NaN (bits
    0xFFF8000000000000), a negative count -0.0, a count above the limit
    ``OVERLIMIT_RESULT``. Outcomes and count as described in the module's
    documentation (``ValueError`` for a count within the limit beyond the
    outcomes given, ``OverflowError`` for one outside 32 bits).
    """
    return (_library or load())._average(outcomes, count)


def minimum(outcomes: Outcomes, count: Optional[int] = None) -> float:
    """The smallest outcome as the library's ``MIN`` finds it, widened to a double.

    Starts from element 0 (read for any count within the limit, 0 and
    negative counts included, which then give element 0); a later outcome
    replaces the running minimum when it is smaller or when either is a NaN,
    and of two equal zeros the first stays. A count above the limit gives
    ``OVERLIMIT_RESULT``. ``ValueError`` when no outcome is given (and the
    count is within the limit), or the count exceeds the outcomes given.
    """
    return (_library or load())._minimum(outcomes, count)


def maximum(outcomes: Outcomes, count: Optional[int] = None) -> float:
    """The largest outcome as the library's ``MAX`` finds it, widened to a double.

    Starts from element 0 (read for any count within the limit, 0 and
    negative counts included, which then give element 0); a later outcome
    replaces the running maximum only when it is larger, so a NaN there is
    skipped and a NaN in element 0 stays. A count above the limit gives
    ``OVERLIMIT_RESULT``. ``ValueError`` when no outcome is given (and the
    count is within the limit), or the count exceeds the outcomes given.
    """
    return (_library or load())._maximum(outcomes, count)


def stdev(outcomes: Outcomes, count: Optional[int] = None) -> float:
    """The sample standard deviation as the library's ``STDEV`` computes it.

    One pass in double over the outcomes, sqrt((n*sum(x*x) - sum(x)**2) /
    (n*(n-1))). When the square root's argument is below zero or a NaN
    with its sign bit set (fewer than two outcomes, cancellation below
    zero, an infinity or a negative NaN among the outcomes) the library
    shows its domain error (a line on
    standard error; with a controlling terminal it also waits for Enter)
    and the result is ``DOMAIN_NAN``. A negative count gives a signed zero,
    a count above the limit ``OVERLIMIT_RESULT``. Outcomes and count as in
    the module's documentation.
    """
    return (_library or load())._stdev(outcomes, count)


def __dir__() -> "list[str]":
    return sorted(__all__)


# The bundled library, loaded now: one the loader refuses is an ImportError
# here rather than an error at the first call.
try:
    load()
except (OSError, AttributeError) as _error:
    raise ImportError(f"tavro32's library {bundled_library_path()} cannot be loaded ({_error}): the package is "
                      f"damaged; {_reinstall_advice()}", name="tavro32", path=bundled_library_path()) from None
