/*
 * _tavro32: the calls into libtavro32 for the tavro32 package, on Python's
 * stable ABI of the version Py_LIMITED_API names (the build sets it: 3.11,
 * the wheel's tag; an older one when built from source for an older
 * Python). Only what Python's own headers declare for that version is used.
 *
 * An Export is one of the library's statistics, made by the package from
 * the address it found in the build it loaded (tavro32.load). Called with
 * (outcomes, count), it passes a C-contiguous one-dimensional binary32
 * buffer of an exact type the package named (memoryview, array.array,
 * numpy.ndarray) without a copy (from 3.11's stable ABI on, which has the
 * buffer protocol); a list or a tuple it converts itself, in one pass, the
 * outcomes the call may read (a float read directly, a small int exactly,
 * anything else through the package's item converter, which rounds it or
 * names it in its error); anything else it hands to the package's
 * converter, with the number of outcomes the call may read and the limit,
 * and gets an object with the address, the number of outcomes given and
 * what keeps them alive (or a binary32 array whose buffer it takes as
 * above). It checks the count as the package documents and calls the
 * export without the GIL.
 *
 * STDEV may show the domain error and wait for Enter on the terminal. While
 * it runs, Ctrl-C also ends that wait: a SIGINT handler of the extension's,
 * put in front of Python's once (and again if Python's is put back), sets
 * the terminal to give reads at once and interrupts the read of every
 * thread that may be waiting, so the library's next read returns nothing,
 * as at end of input; then it calls Python's handler. After the call the
 * terminal's settings are put back and Python's handler raises
 * KeyboardInterrupt in the main thread. Where SIGINT is ignored or left to
 * end the process, or the process has no controlling terminal (where the
 * library never waits), nothing is put in front. The library itself is
 * unchanged.
 */
#ifndef Py_LIMITED_API
#error "build with Py_LIMITED_API set to the stable ABI's version (0x030B0000 for the wheel)"
#endif
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include "tavro32.h"

/* The buffer protocol is in the stable ABI from 3.11 on. */
#if Py_LIMITED_API + 0 >= 0x030B0000
#define HAVE_BUFFERS 1
#else
#define HAVE_BUFFERS 0
#endif

enum { READS_ANY, READS_FIRST, MAY_WAIT };

typedef struct {
	PyObject_HEAD
	tavro32_stat_fn function;
	int32_t limit;
	int kind;
	PyObject *name;
	PyObject *convert;
} Export;

/* The package's converter of one outcome of a list or tuple that is neither
   a float nor a small int: (index, value) -> the binary32 value as a float. */
static PyObject *item_converter;

/* The exact types whose binary32 buffers are passed as they are. */
#define DIRECT_TYPES 8
static PyObject *direct_types[DIRECT_TYPES];
static int direct_count;

static int is_direct_type(PyObject *type)
{
	for (int i = 0; i < direct_count; ++i)
		if (direct_types[i] == type)
			return 1;
	return 0;
}

#if HAVE_BUFFERS
static int is_binary32(const char *format)
{
	if (format == NULL)
		return 0;
	if (format[0] == '@' || format[0] == '=' || format[0] == '<')
		++format;
	return strcmp(format, "f") == 0;
}
#endif

/* --- Ctrl-C during STDEV -------------------------------------------------- */

/* The threads in a call that may wait; a signal handler reads them. */
#define WAITERS 64
static struct {
	volatile pid_t thread;
	volatile sig_atomic_t used;
} waiters[WAITERS];
/* The threads sent SIGINT by the handler to interrupt their read, until it
   arrives (which may be after their call has ended). */
static volatile pid_t kicked[WAITERS];
static pthread_mutex_t interrupt_lock = PTHREAD_MUTEX_INITIALIZER;
static volatile sig_atomic_t waiting;
static struct sigaction python_sigint;
static volatile sig_atomic_t interrupted;
static volatile sig_atomic_t in_handler;
static int interrupted_tty = -1;
static struct termios interrupted_settings;

/* The kernel's id of the calling thread (gettid and pthread_kill need a
   newer glibc than the package's floor, 2.17). */
static pid_t this_thread(void)
{
	return (pid_t)syscall(SYS_gettid);
}

/* The same outside a signal handler, asked of the kernel once per thread (a
   system call costs as much as a short call itself); a forked child asks
   again. */
static __thread pid_t known_thread;

static void forget_thread(void)
{
	known_thread = 0;
}

static pid_t calling_thread(void)
{
	if (known_thread == 0)
		known_thread = this_thread();
	return known_thread;
}

static void end_wait_on_sigint(int sig)
{
	const int saved_errno = errno;
	const pid_t self = this_thread();
	for (int i = 0; i < WAITERS; ++i) {
		if (kicked[i] == self) {
			/* Sent below from another thread: it has interrupted this
			   thread's read, which is all it is for. */
			kicked[i] = 0;
			errno = saved_errno;
			return;
		}
	}
	if (in_handler) {
		/* A handler put in front of ours that calls ours back. */
		errno = saved_errno;
		return;
	}
	in_handler = 1;
	if (waiting > 0 && !interrupted) {
		interrupted = 1;
		int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
		if (tty >= 0) {
			struct termios settings;
			/* Only the terminal's foreground changes its settings (a
			   background one would be stopped by SIGTTOU); only there
			   does the library wait. */
			if (tcgetpgrp(tty) == getpgrp() && tcgetattr(tty, &settings) == 0) {
				interrupted_settings = settings;
				settings.c_lflag &= ~(tcflag_t)ICANON;
				settings.c_cc[VMIN] = 0;
				settings.c_cc[VTIME] = 0;
				/* Known before the change: it wakes the waiting read at
				   once, whose call may end and put the terminal back
				   before this handler goes on. */
				interrupted_tty = tty;
				if (tcsetattr(tty, TCSANOW, &settings) == 0)
					tty = -1;
				else
					interrupted_tty = -1;
			}
			if (tty >= 0)
				close(tty);
		}
		/* A read already waiting keeps waiting until it is interrupted:
		   interrupt it in every other thread that waits. */
		for (int i = 0; i < WAITERS; ++i) {
			const pid_t thread = waiters[i].thread;
			if (waiters[i].used && thread != self) {
				for (int k = 0; k < WAITERS; ++k) {
					if (kicked[k] == 0) {
						kicked[k] = thread;
						syscall(SYS_tgkill, getpid(), thread, SIGINT);
						break;
					}
				}
			}
		}
	}
	python_sigint.sa_handler(sig);
	in_handler = 0;
	errno = saved_errno;
}

/* The terminal as it was before Ctrl-C, once. */
static void restore_terminal(void)
{
	const int tty = interrupted_tty;
	if (tty >= 0) {
		/* Put back first: the process may end in between (see below). */
		tcsetattr(tty, TCSANOW, &interrupted_settings);
		interrupted_tty = -1;
		close(tty);
	}
}

/*
 * Called with the GIL before a call that may wait: puts the handler in front
 * of Python's unless it is there already (with a terminal, one query of
 * SIGINT's handler, no change, on every call after the first: Python may
 * have put its own back) and enters this thread as a waiter. The slot's
 * number plus one, or 0 when Ctrl-C is not Python's to handle (ignored, or
 * ending the process), the process has no terminal or all slots are taken.
 */
static int catch_sigint(void)
{
	/* Without a controlling terminal the library never waits (a Jupyter
	   kernel, a service, a job under setsid): looked at once, then the
	   call costs nothing more. A process that gets a terminal only later
	   waits for Enter alone. */
	static int has_terminal = -1;
	if (has_terminal < 0) {
		const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
		has_terminal = tty >= 0;
		if (tty >= 0)
			close(tty);
	}
	if (!has_terminal)
		return 0;
	struct sigaction current;
	if (sigaction(SIGINT, NULL, &current) != 0)
		return 0;
	if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != end_wait_on_sigint) {
		if ((current.sa_flags & SA_SIGINFO) || current.sa_handler == SIG_DFL
			|| current.sa_handler == SIG_IGN) {
			/* Ctrl-C ends the process, or nothing: not Python's handler. */
			return 0;
		}
		struct sigaction ours;
		memset(&ours, 0, sizeof ours);
		ours.sa_handler = end_wait_on_sigint;
		sigemptyset(&ours.sa_mask);
		/* Without SA_RESTART: the library's read returns EINTR and reads again. */
		ours.sa_flags = SA_ONSTACK;
		python_sigint = current;
		if (sigaction(SIGINT, &ours, NULL) != 0)
			return 0;
	}
	int slot = 0;
	pthread_mutex_lock(&interrupt_lock);
	for (int i = 0; i < WAITERS; ++i) {
		if (!waiters[i].used) {
			waiters[i].thread = calling_thread();
			waiters[i].used = 1;
			++waiting;
			slot = i + 1;
			break;
		}
	}
	pthread_mutex_unlock(&interrupt_lock);
	return slot;
}

/* Called after the call, without the GIL: 1 when Ctrl-C came meanwhile.
   The last call that waited puts the terminal back. */
static int release_sigint(int slot)
{
	int was_interrupted = 0;
	pthread_mutex_lock(&interrupt_lock);
	waiters[slot - 1].used = 0;
	if (--waiting == 0 && interrupted) {
		restore_terminal();
		interrupted = 0;
		was_interrupted = 1;
	}
	pthread_mutex_unlock(&interrupt_lock);
	return was_interrupted;
}

/* Registered by the package with atexit, which runs before the interpreter
   gives SIGINT back to the system: whatever ends the interpreter (a
   KeyboardInterrupt in the main thread while a daemon thread still waits),
   the terminal is put back. */
static PyObject *restore_terminal_at_exit(PyObject *module, PyObject *unused)
{
	(void)module;
	(void)unused;
	/* A daemon thread may be putting it back right now: set, never closed here. */
	const int tty = interrupted_tty;
	if (tty >= 0)
		tcsetattr(tty, TCSANOW, &interrupted_settings);
	Py_RETURN_NONE;
}

/* --- Calls ----------------------------------------------------------------- */

/* A truth value, which is no count even where it has __index__ (Python's
   bool, numpy's bool_, named bool in numpy 2): 1, 0, or -1 with an error. */
static int is_truth_value(PyObject *count)
{
	if (PyBool_Check(count))
		return 1;
	if (PyLong_CheckExact(count))
		return 0;
	PyObject *name = PyObject_GetAttrString((PyObject *)Py_TYPE(count), "__name__");
	if (name == NULL)
		return -1;
	int truth = 0;
	if (PyUnicode_Check(name)) {
		PyObject *module = PyObject_GetAttrString((PyObject *)Py_TYPE(count), "__module__");
		if (module == NULL) {
			Py_DECREF(name);
			return -1;
		}
		truth = PyUnicode_Check(module) && PyUnicode_CompareWithASCIIString(module, "numpy") == 0
			&& (PyUnicode_CompareWithASCIIString(name, "bool_") == 0
				|| PyUnicode_CompareWithASCIIString(name, "bool") == 0);
		Py_DECREF(module);
	}
	Py_DECREF(name);
	return truth;
}

static int count_of(PyObject *count, Py_ssize_t length, int32_t *passed)
{
	long long value;
	PyObject *index;
	if (count == Py_None) {
		/* More than 32 bits of outcomes are as many too many as the
		   largest count: the library reads none of them. */
		index = PyLong_FromSsize_t(length < INT32_MAX ? length : INT32_MAX);
	} else {
		const int truth = is_truth_value(count);
		if (truth != 0) {
			if (truth > 0)
				PyErr_Format(PyExc_TypeError, "count must be an int, not the truth value %R", count);
			return -1;
		}
		index = PyNumber_Index(count);
	}
	if (index == NULL)
		return -1;
	int overflow = 0;
	value = PyLong_AsLongLongAndOverflow(index, &overflow);
	if (value == -1 && PyErr_Occurred()) {
		Py_DECREF(index);
		return -1;
	}
	if (overflow || value < INT32_MIN || value > INT32_MAX) {
		PyErr_Format(PyExc_OverflowError,
			"count %S does not fit the library's signed 32-bit count (%d to %d)",
			index, INT32_MIN, INT32_MAX);
		Py_DECREF(index);
		return -1;
	}
	Py_DECREF(index);
	*passed = (int32_t)value;
	return 0;
}

/*
 * How many outcomes a call with this count may read, for the converter
 * (which converts no more): None for all of them (no count given), 0 for a
 * count above the limit or one that cannot be passed (the count's own
 * error follows), element 0 alone for MIN and MAX with a count of 0 or
 * less, else the count.
 */
static long long wanted_count(const Export *self, PyObject *count)
{
	if (count == Py_None)
		return -1;
	long long wanted = 0;
	const int truth = is_truth_value(count);
	if (truth < 0)
		PyErr_Clear();
	PyObject *index = truth != 0 ? NULL : PyNumber_Index(count);
	if (index == NULL) {
		PyErr_Clear();
	} else {
		int overflow = 0;
		const long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
		Py_DECREF(index);
		if (value == -1 && PyErr_Occurred())
			PyErr_Clear();
		else if (!overflow && value >= INT32_MIN && value <= self->limit)
			wanted = value > 0 ? value : self->kind == READS_FIRST;
	}
	return wanted;
}

static PyObject *wanted_outcomes(const Export *self, PyObject *count)
{
	const long long wanted = wanted_count(self, count);
	if (wanted < 0) {
		Py_INCREF(Py_None);
		return Py_None;
	}
	return PyLong_FromLongLong(wanted);
}

/*
 * The first n items of a list or tuple as binary32, into out: each float
 * (or float subclass, numpy.float64) read directly and rounded by the C
 * conversion, as a host storing it in a float does; an int within 2**53
 * converted exactly to a double first, so rounded once; anything else
 * through the package's item converter. 0, or -1 with an exception set.
 */
static int convert_items(PyObject *items, Py_ssize_t n, float *out)
{
	const int is_list = PyList_CheckExact(items);
	for (Py_ssize_t i = 0; i < n; ++i) {
		/* Borrowed; the list is only read here, but the item converter
		   is Python code, which could change it: held while it runs. */
		PyObject *item = is_list ? PyList_GetItem(items, i) : PyTuple_GetItem(items, i);
		if (item == NULL)
			return -1;
		double value;
		int direct = 0;
		if (PyFloat_Check(item)) {
			value = PyFloat_AsDouble(item);
			direct = 1;
		} else if (PyLong_CheckExact(item)) {
			int overflow = 0;
			const long long whole = PyLong_AsLongLongAndOverflow(item, &overflow);
			if (!overflow && whole >= -(1LL << 53) && whole <= (1LL << 53)) {
				value = (double)whole;
				direct = 1;
			}
		}
		if (!direct) {
			if (item_converter == NULL) {
				PyErr_SetString(PyExc_RuntimeError, "the package set no item converter");
				return -1;
			}
			Py_INCREF(item);
			PyObject *index = PyLong_FromSsize_t(i);
			PyObject *rounded = index ? PyObject_CallFunctionObjArgs(item_converter, index, item, NULL) : NULL;
			Py_XDECREF(index);
			Py_DECREF(item);
			if (rounded == NULL)
				return -1;
			value = PyFloat_AsDouble(rounded);
			Py_DECREF(rounded);
			if (value == -1.0 && PyErr_Occurred())
				return -1;
		}
		out[i] = (float)value;
	}
	return 0;
}

static PyObject *Export_call(PyObject *self_object, PyObject *args, PyObject *kwargs)
{
	Export *self = (Export *)self_object;
	PyObject *outcomes, *count = Py_None;
	if ((kwargs != NULL && PyDict_Size(kwargs) != 0) || !PyArg_UnpackTuple(args, "Export", 1, 2, &outcomes, &count)) {
		if (!PyErr_Occurred())
			PyErr_SetString(PyExc_TypeError, "an export takes (outcomes, count)");
		return NULL;
	}

	const float *address = NULL;
	Py_ssize_t length = 0;
	PyObject *converted = NULL;
	float *items = NULL;
#if HAVE_BUFFERS
	Py_buffer view;
	int have_view = 0;
#endif
	if (PyList_CheckExact(outcomes) || PyTuple_CheckExact(outcomes)) {
		/* Converted here, up to what the call may read: none without a
		   count when there are more than the limit. */
		length = PyList_CheckExact(outcomes) ? PyList_Size(outcomes) : PyTuple_Size(outcomes);
		const long long wanted = wanted_count(self, count);
		const Py_ssize_t take = wanted < 0 ? (length <= self->limit ? length : 0)
			: (wanted < length ? (Py_ssize_t)wanted : length);
		if (take > 0) {
			items = PyMem_Malloc((size_t)take * sizeof *items);
			if (items == NULL)
				return PyErr_NoMemory();
			if (convert_items(outcomes, take, items) != 0) {
				PyMem_Free(items);
				return NULL;
			}
		}
		address = items;
		goto call;
	}
#if HAVE_BUFFERS
	if (is_direct_type((PyObject *)Py_TYPE(outcomes))) {
		if (PyObject_GetBuffer(outcomes, &view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) == 0) {
			if (view.itemsize == 4 && view.ndim <= 1 && is_binary32(view.format)) {
				have_view = 1;
				address = view.buf;
				length = view.len / 4;
			} else {
				PyBuffer_Release(&view);
			}
		} else {
			PyErr_Clear();
		}
	}
	if (!have_view) {
#else
	{
#endif
		PyObject *wanted = wanted_outcomes(self, count);
		if (wanted == NULL)
			return NULL;
		PyObject *limit = PyLong_FromLong(self->limit);
		converted = limit ? PyObject_CallFunctionObjArgs(self->convert, outcomes, wanted, limit, NULL) : NULL;
		Py_XDECREF(limit);
		Py_DECREF(wanted);
		if (converted == NULL)
			return NULL;
#if HAVE_BUFFERS
		/* The converter may give a binary32 array of a direct type (the
		   array a pandas Series holds): its buffer is passed as it is. */
		if (is_direct_type((PyObject *)Py_TYPE(converted))
			&& PyObject_GetBuffer(converted, &view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) == 0) {
			if (view.itemsize == 4 && view.ndim <= 1 && is_binary32(view.format)) {
				have_view = 1;
				address = view.buf;
				length = view.len / 4;
			} else {
				PyBuffer_Release(&view);
			}
		}
		PyErr_Clear();
	}
	if (!have_view) {
#endif
		PyObject *at = PyObject_GetAttrString(converted, "address");
		PyObject *size = at ? PyObject_GetAttrString(converted, "length") : NULL;
		if (size != NULL) {
			address = PyLong_AsVoidPtr(at);
			length = PyLong_AsSsize_t(size);
		}
		Py_XDECREF(at);
		Py_XDECREF(size);
		if (PyErr_Occurred()) {
			Py_DECREF(converted);
			return NULL;
		}
	}

call:;
	PyObject *result = NULL;
	int32_t passed;
	if (count_of(count, length, &passed) != 0)
		goto done;
	if (passed <= self->limit) {
		if (passed > length) {
			PyErr_Format(PyExc_ValueError,
				"count %d exceeds the %zd outcomes given (the library would read past them)",
				(int)passed, length);
			goto done;
		}
		if (length == 0 && self->kind == READS_FIRST) {
			PyErr_Format(PyExc_ValueError,
				"count %d with 0 outcomes given: %U always reads the first outcome, so pass at least one",
				(int)passed, self->name);
			goto done;
		}
	}
	/* No outcome is read from an empty buffer, nor from a list of more than
	   the limit left unconverted; each gets a real address all the same. */
	static const float nothing = 0.0f;
	if (length == 0 || address == NULL)
		address = &nothing;

	double value = 0.0;
	const int slot = self->kind == MAY_WAIT ? catch_sigint() : 0;
	PyThreadState *thread = PyEval_SaveThread();
	self->function(&value, address, &passed);
	const int was_interrupted = slot && release_sigint(slot);
	PyEval_RestoreThread(thread);
	if (was_interrupted && PyErr_CheckSignals() != 0)
		goto done;
	result = PyFloat_FromDouble(value);
done:
#if HAVE_BUFFERS
	if (have_view)
		PyBuffer_Release(&view);
#endif
	Py_XDECREF(converted);
	PyMem_Free(items);
	return result;
}

static PyObject *Export_new(PyTypeObject *type, PyObject *args, PyObject *kwargs)
{
	PyObject *address, *name, *convert;
	int limit, kind;
	static char *keywords[] = {"address", "limit", "name", "kind", "convert", NULL};
	if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OiUiO:Export", keywords,
			&address, &limit, &name, &kind, &convert))
		return NULL;
	void *function = PyLong_AsVoidPtr(address);
	if (function == NULL) {
		if (!PyErr_Occurred())
			PyErr_SetString(PyExc_ValueError, "an export's address cannot be 0");
		return NULL;
	}
	if (kind < READS_ANY || kind > MAY_WAIT) {
		PyErr_SetString(PyExc_ValueError, "kind is READS_ANY, READS_FIRST or MAY_WAIT");
		return NULL;
	}
	allocfunc alloc = (allocfunc)PyType_GetSlot(type, Py_tp_alloc);
	Export *self = (Export *)alloc(type, 0);
	if (self == NULL)
		return NULL;
	self->function = (tavro32_stat_fn)function;
	self->limit = limit;
	self->kind = kind;
	Py_INCREF(name);
	self->name = name;
	Py_INCREF(convert);
	self->convert = convert;
	return (PyObject *)self;
}

static void Export_dealloc(PyObject *self_object)
{
	Export *self = (Export *)self_object;
	PyTypeObject *type = Py_TYPE(self_object);
	Py_XDECREF(self->name);
	Py_XDECREF(self->convert);
	freefunc free_self = (freefunc)PyType_GetSlot(type, Py_tp_free);
	free_self(self);
	Py_DECREF(type);
}

static PyType_Slot export_slots[] = {
	{Py_tp_new, Export_new},
	{Py_tp_call, Export_call},
	{Py_tp_dealloc, Export_dealloc},
	{Py_tp_doc, "Export(address, limit, name, kind, convert): one statistic of a loaded libtavro32,"
		" called as export(outcomes, count)."},
	{0, NULL},
};

static PyType_Spec export_type = {
	"tavro32._tavro32.Export", sizeof(Export), 0, Py_TPFLAGS_DEFAULT, export_slots,
};

static PyObject *pass_directly(PyObject *module, PyObject *type)
{
	(void)module;
	if (!PyType_Check(type)) {
		PyErr_SetString(PyExc_TypeError, "pass_directly takes a type");
		return NULL;
	}
	if (!is_direct_type(type)) {
		if (direct_count == DIRECT_TYPES) {
			PyErr_SetString(PyExc_OverflowError, "too many direct types");
			return NULL;
		}
		Py_INCREF(type);
		direct_types[direct_count++] = type;
	}
	Py_RETURN_NONE;
}

static PyObject *convert_items_with(PyObject *module, PyObject *function)
{
	(void)module;
	if (!PyCallable_Check(function)) {
		PyErr_SetString(PyExc_TypeError, "convert_items_with takes a function (index, value) -> float");
		return NULL;
	}
	PyObject *before = item_converter;
	Py_INCREF(function);
	item_converter = function;
	Py_XDECREF(before);
	Py_RETURN_NONE;
}

static PyMethodDef methods[] = {
	{"convert_items_with", convert_items_with, METH_O,
		"convert_items_with(function): how an outcome of a list or tuple that is not a float or a small int is rounded."},
	{"restore_terminal", restore_terminal_at_exit, METH_NOARGS,
		"restore_terminal(): the terminal's settings put back if Ctrl-C changed them during a wait (atexit)."},
	{"pass_directly", pass_directly, METH_O,
		"pass_directly(type): a C-contiguous binary32 buffer of exactly this type is passed as it is."},
	{NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_def = {
	PyModuleDef_HEAD_INIT, "tavro32._tavro32",
	"The calls into libtavro32 for the tavro32 package.", -1, methods, NULL, NULL, NULL, NULL,
};

/* One of the library's result bit patterns (tavro32.h) as a Python int,
   for the package to take rather than spell again. */
static int add_bits(PyObject *module, const char *name, unsigned long long bits)
{
	PyObject *value = PyLong_FromUnsignedLongLong(bits);
	if (value == NULL || PyModule_AddObject(module, name, value) != 0) {
		Py_XDECREF(value);
		return -1;
	}
	return 0;
}

PyMODINIT_FUNC PyInit__tavro32(void)
{
	PyObject *module = PyModule_Create(&module_def);
	if (module == NULL)
		return NULL;
	PyObject *type = PyType_FromSpec(&export_type);
	if (type == NULL || PyModule_AddObject(module, "Export", type) != 0) {
		Py_XDECREF(type);
		Py_DECREF(module);
		return NULL;
	}
	if (PyModule_AddIntConstant(module, "TAKES_BUFFERS", HAVE_BUFFERS) != 0
		|| PyModule_AddIntConstant(module, "READS_ANY", READS_ANY) != 0
		|| PyModule_AddIntConstant(module, "READS_FIRST", READS_FIRST) != 0
		|| PyModule_AddIntConstant(module, "MAY_WAIT", MAY_WAIT) != 0
		|| add_bits(module, "OVERLIMIT_BITS", TAVRO32_OVERLIMIT_BITS) != 0
		|| add_bits(module, "DOMAIN_NAN_BITS", TAVRO32_DOMAIN_NAN_BITS) != 0) {
		Py_DECREF(module);
		return NULL;
	}
	static int at_fork;
	if (!at_fork && pthread_atfork(NULL, NULL, forget_thread) == 0)
		at_fork = 1;
	if (direct_count == 0) {
		PyObject *memoryview = (PyObject *)&PyMemoryView_Type;
		Py_INCREF(memoryview);
		direct_types[direct_count++] = memoryview;
	}
	return module;
}
