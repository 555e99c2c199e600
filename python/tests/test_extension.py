"""Tests of what the package's extension adds: buffers passed as they are,
masked arrays, the module's names, and Ctrl-C during the domain error's wait
on a real terminal.

Results are compared by their 64-bit patterns; a failure shows both in hex.
"""
import array
import ctypes
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

import pytest

import tavro32
from tavro32 import _tavro32

STAT = ctypes.CFUNCTYPE(None, ctypes.POINTER(ctypes.c_double), ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32))


def assert_bits(got, want, what):
    got_bits = tavro32.bits(got)
    assert got_bits == want, f"{what}: expected 0x{want:016X}, got 0x{got_bits:016X}"


# --- Buffers: the address the export is given ------------------------------

@pytest.fixture
def probe():
    """An Export whose function records the address and count it is given."""
    seen = []

    def record(result, outcomes, count):
        seen.append((outcomes, count[0]))
        result[0] = 0.0

    function = STAT(record)
    address = ctypes.cast(function, ctypes.c_void_p).value
    export = _tavro32.Export(address, 5000, "AVERAGE", _tavro32.READS_ANY, tavro32._as_binary32)
    yield export, seen  # function stays alive meanwhile


def float32_sources(np):
    a = array.array("f", [1.0, 2.0, 3.0])
    n = np.arange(6, dtype=np.float32)
    readonly = np.arange(4, dtype=np.float32)
    readonly.flags.writeable = False
    data = struct.pack("<4f", 1, 2, 3, 4)
    return [
        ("array.array('f')", a, a.buffer_info()[0], 3),
        ("numpy float32", n, n.ctypes.data, 6),
        ("read-only numpy float32", readonly, readonly.ctypes.data, 4),
        ("memoryview of an array", memoryview(a), a.buffer_info()[0], 3),
        ("memoryview of bytes", memoryview(data).cast("f"), ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p).value, 4),
    ]


def test_a_contiguous_float32_buffer_is_passed_without_a_copy(np, probe):
    export, seen = probe
    for what, outcomes, address, length in float32_sources(np):
        for _ in range(2):  # numpy's type is taken directly from the second call on
            seen.clear()
            export(outcomes, None)
            assert seen == [(address, length)], f"{what}: expected (0x{address:X}, {length}), got {seen}"


def test_a_float32_series_is_passed_as_the_array_it_holds(np, pd, probe):
    export, seen = probe
    series = pd.Series(np.arange(5, dtype=np.float32))
    export(series, None)
    assert seen == [(series.to_numpy().ctypes.data, 5)], seen


def test_anything_else_is_converted_once(np, probe):
    export, seen = probe
    strided = np.arange(10, dtype=np.float32)[::2]
    for what, outcomes, address in [
        ("strided numpy float32", strided, strided.ctypes.data),
        ("big-endian numpy float32", np.arange(3, dtype=">f4"), None),
        ("numpy float64", np.arange(3, dtype=np.float64), None),
        ("a list", [1.0, 2.0], None),
    ]:
        seen.clear()
        export(outcomes, None)
        assert len(seen) == 1 and seen[0][0] != address and seen[0][1] == len(outcomes), f"{what}: {seen}"


# --- Masked arrays -------------------------------------------------------------

@pytest.mark.parametrize("mask,refused", [
    (False, False),                        # nomask: the data
    ([False, False, False, False], False),
    ([False, True, False, False], True),
    ([True, True, True, True], True),
], ids=["nomask", "nothing masked", "one masked", "all masked"])
def test_a_masked_array_is_read_only_when_nothing_is_masked(np, mask, refused):
    outcomes = np.ma.masked_array(np.array([2.0, 1.0, 4.0, 5.0], dtype=np.float32), mask=mask)
    if refused:
        with pytest.raises(ValueError, match=r"pass a\.compressed\(\)"):
            tavro32.average(outcomes)
    else:
        assert_bits(tavro32.average(outcomes), 0x4008000000000000, f"average of a masked array, mask {mask}")


# --- The module's names --------------------------------------------------------

def test_dir_shows_the_api_only():
    names = dir(tavro32)
    assert names == sorted(tavro32.__all__), names
    for name in ("ctypes", "os", "sys", "struct", "Any", "array", "math", "operator"):
        assert name not in names, f"dir(tavro32) shows {name}"


# --- Ctrl-C during the domain error's wait on a terminal ------------------------

CHILD = r"""
import sys, termios, tavro32
print("calling", flush=True)
try:
    tavro32.stdev([1.0])
    print("returned", flush=True)
except KeyboardInterrupt:
    print("KeyboardInterrupt", flush=True)
canonical = bool(termios.tcgetattr(0)[3] & termios.ICANON)
print("canonical", canonical, flush=True)
# The handler is gone and the library as it was: the next wait ends with Enter.
print("again", hex(tavro32.bits(tavro32.stdev([1.0]))), flush=True)
"""


def read_chunk(fd, deadline, late):
    """What the terminal shows next, b"" once the program has ended (the pty
    then reads as an error); AssertionError(late) past the deadline."""
    left = deadline - time.monotonic()
    if left <= 0 or not select.select([fd], [], [], left)[0]:
        raise AssertionError(late)
    try:
        return os.read(fd, 4096)
    except OSError:
        return b""


def read_until(fd, text, seen, deadline):
    while text not in seen:
        chunk = read_chunk(fd, deadline, f"no {text!r} within the time; the terminal showed {seen!r}")
        if not chunk:
            raise AssertionError(f"the program ended before {text!r}; the terminal showed {seen!r}")
        seen += chunk.decode(errors="replace")
    return seen


def test_ctrl_c_ends_the_wait_and_raises_keyboard_interrupt():
    pid, master = pty.fork()
    if pid == 0:
        os.execv(sys.executable, [sys.executable, "-c", CHILD])
    deadline = time.monotonic() + 30
    try:
        seen = read_until(master, "(press Enter to continue)", "", deadline)
        time.sleep(0.2)  # the library is in its read
        os.write(master, b"\x03")
        seen = read_until(master, "canonical", seen, deadline)
        after = seen[seen.index("canonical"):]
        after = read_until(master, "(press Enter to continue)", after, deadline)
        os.write(master, b"\n")
        after = read_until(master, "again 0x7ff8002000000000", after, deadline)
        seen = seen[:seen.index("canonical")] + after
        _, status = os.waitpid(pid, 0)
        pid = 0
    finally:
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(master)
    assert status == 0, f"status {status}: {seen!r}"
    lines = [line for line in seen.replace("\r", "").split("\n") if line]
    assert lines[0] == "calling", lines
    assert lines[1].endswith(": sqrt: DOMAIN error") and lines[2] == "(press Enter to continue)", lines
    # Ctrl-C ended the wait; Python raised KeyboardInterrupt; the terminal is as it was.
    assert [l[2:] if l.startswith("^C") else l for l in lines[3:5]] == ["KeyboardInterrupt", "canonical True"], lines


def on_a_terminal(code, steps, timeout=30):
    """Runs code in a Python on a new pty; each step waits for a text, then
    pauses and writes bytes (or nothing). Returns the exit status, what the
    terminal showed, and whether the terminal was canonical at the end."""
    pid, master = pty.fork()
    if pid == 0:
        os.execv(sys.executable, [sys.executable, "-c", code])
    deadline = time.monotonic() + timeout
    seen = ""
    try:
        for text, send in steps:
            seen = read_until(master, text, seen, deadline)
            if send is not None:
                time.sleep(0.2)  # the library is in its read
                os.write(master, send)
                seen = seen[:seen.rindex(text)] + seen[seen.rindex(text) + len(text):] + "|" + text + "|"
        # The program's end: the terminal shows everything up to it.
        while True:
            chunk = read_chunk(master, deadline, f"the program did not end; the terminal showed {seen!r}")
            if not chunk:
                break
            seen += chunk.decode(errors="replace")
        canonical = bool(termios.tcgetattr(master)[3] & termios.ICANON)
        _, status = os.waitpid(pid, 0)
        pid = 0
    finally:
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(master)
    return status, seen.replace("\r", ""), canonical


WORKER = r"""
import sys, termios, threading, time, tavro32
results = []
worker = threading.Thread(target=lambda: results.append(tavro32.stdev([1.0])), daemon=True)
worker.start()
try:
    for tick in range(600):  # the main thread runs while the worker waits
        print("tick", tick, flush=True)
        time.sleep(0.05)
except KeyboardInterrupt:
    print("KeyboardInterrupt", flush=True)
worker.join(10)
print("worker", "waits" if worker.is_alive() else hex(tavro32.bits(results[0])), flush=True)
print("canonical", bool(termios.tcgetattr(0)[3] & termios.ICANON), flush=True)
"""


def test_ctrl_c_ends_a_wait_in_a_worker_thread_which_keeps_the_gil_free():
    status, seen, canonical = on_a_terminal(WORKER, [
        ("(press Enter to continue)", None),
        # Two ticks after the prompt: the main thread runs while the worker waits.
        ("tick", None), ("tick", b"\x03"),
        ("canonical", None)])
    after = seen[seen.index("(press Enter to continue)"):]
    assert after.count("tick") >= 2, seen
    assert "KeyboardInterrupt\nworker 0x7ff8002000000000\ncanonical True" in seen.replace("^C", ""), seen
    assert status == 0 and canonical, (status, seen)


DAEMON_EXITS = r"""
import threading, time, tavro32
threading.Thread(target=lambda: tavro32.stdev([1.0]), daemon=True).start()
time.sleep(60)  # Ctrl-C ends this, and Python with it, the worker still a daemon
"""


def test_the_terminal_is_restored_when_python_ends_on_ctrl_c_with_a_worker_waiting():
    status, seen, canonical = on_a_terminal(DAEMON_EXITS, [("(press Enter to continue)", b"\x03")])
    assert "KeyboardInterrupt" in seen, seen
    assert os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGINT, (status, seen)
    assert canonical, f"the terminal was left non-canonical: {seen!r}"


HANDLERS = r"""
import signal, sys, tavro32
print("first", hex(tavro32.bits(tavro32.stdev([1.0]))), flush=True)  # ended by Enter; our handler in place
signal.signal(signal.SIGINT, getattr(signal, sys.argv[1]))
print("second", hex(tavro32.bits(tavro32.stdev([1.0]))), flush=True)
"""


@pytest.mark.parametrize("handler", ["SIG_IGN", "SIG_DFL"])
def test_ctrl_c_with_sigint_ignored_or_default_does_what_python_was_told(handler):
    code = HANDLERS.replace("sys.argv[1]", repr(handler))
    status, seen, canonical = on_a_terminal(code, [
        ("(press Enter to continue)", b"\n"), ("first 0x7ff8002000000000", None),
        ("(press Enter to continue)", b"\x03")] + ([("^C", b"\n")] if handler == "SIG_IGN" else []))
    if handler == "SIG_IGN":  # nothing happens; Enter ends the wait
        assert status == 0 and "second 0x7ff8002000000000" in seen, (status, seen)
    else:  # Ctrl-C ends the process, as Python was told
        assert os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGINT, (status, seen)
        assert "second" not in seen, seen
    assert canonical, seen
