/*
 * _tavro32: the calls into libtavro32 for the tavro32 package, on Python's
 * stable ABI (3.8 on), one _tavro32.abi3.so for every CPython.
 *
 * An Export is one of the library's statistics, made by the package from
 * the address it found in the build it loaded (tavro32.load). Called with
 * (outcomes, count), it passes a C-contiguous binary32 buffer of an exact
 * type the package named (memoryview, array.array, numpy.ndarray) without
 * a copy; anything else it hands to the package's converter, which gives
 * an object with the address, the length and what keeps them alive. It
 * checks the count as the package documents and calls the export without
 * the GIL.
 *
 * STDEV may show the domain error and wait for Enter on the terminal. While
 * it runs, Ctrl-C also ends that wait: the handler of SIGINT installed
 * around the call (when Python's is the one in place) sets the terminal to
 * give reads at once, so the library's next read returns nothing, as at end
 * of input; after the call the terminal's settings are put back and Python's
 * own handler raises KeyboardInterrupt. The library itself is unchanged.
 */
#define Py_LIMITED_API 0x03080000
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "tavro32.h"

#if Py_LIMITED_API + 0 < 0x030B0000
/*
 * The buffer protocol joined the stable ABI in 3.11 with the layout and the
 * functions it has had since 3.3; declared here as 3.11 froze them, so that
 * the one module serves 3.8 to 3.10 as well.
 */
typedef struct {
	void *buf;
	PyObject *obj;
	Py_ssize_t len;
	Py_ssize_t itemsize;
	int readonly;
	int ndim;
	char *format;
	Py_ssize_t *shape;
	Py_ssize_t *strides;
	Py_ssize_t *suboffsets;
	void *internal;
} Py_buffer;
PyAPI_FUNC(int) PyObject_GetBuffer(PyObject *obj, Py_buffer *view, int flags);
PyAPI_FUNC(void) PyBuffer_Release(Py_buffer *view);
#define PyBUF_FORMAT 0x0004
#define PyBUF_ND 0x0008
#define PyBUF_STRIDES (0x0010 | PyBUF_ND)
#define PyBUF_C_CONTIGUOUS (0x0020 | PyBUF_STRIDES)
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

static int is_binary32(const char *format)
{
	if (format == NULL)
		return 0;
	if (format[0] == '@' || format[0] == '=' || format[0] == '<')
		++format;
	return strcmp(format, "f") == 0;
}

/* --- Ctrl-C during STDEV -------------------------------------------------- */

static pthread_mutex_t interrupt_lock = PTHREAD_MUTEX_INITIALIZER;
static int interrupt_users;
static struct sigaction python_sigint;
static volatile sig_atomic_t interrupted;
static int interrupted_tty = -1;
static struct termios interrupted_settings;

static void end_wait_on_sigint(int sig)
{
	const int saved_errno = errno;
	if (!interrupted) {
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
				if (tcsetattr(tty, TCSANOW, &settings) == 0) {
					interrupted_tty = tty;
					tty = -1;
				}
			}
			if (tty >= 0)
				close(tty);
		}
	}
	python_sigint.sa_handler(sig);
	errno = saved_errno;
}

/* Installs the handler unless another call already has; 1 when it is in place. */
static int catch_sigint(void)
{
	pthread_mutex_lock(&interrupt_lock);
	if (interrupt_users == 0) {
		struct sigaction ours;
		memset(&ours, 0, sizeof ours);
		ours.sa_handler = end_wait_on_sigint;
		sigemptyset(&ours.sa_mask);
		/* Without SA_RESTART: the library's read returns EINTR and reads again. */
		ours.sa_flags = SA_ONSTACK;
		struct sigaction previous;
		if (sigaction(SIGINT, &ours, &previous) != 0) {
			pthread_mutex_unlock(&interrupt_lock);
			return 0;
		}
		if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler == SIG_DFL
			|| previous.sa_handler == SIG_IGN) {
			/* Ctrl-C ends the process, or nothing: not Python's handler. */
			sigaction(SIGINT, &previous, NULL);
			pthread_mutex_unlock(&interrupt_lock);
			return 0;
		}
		python_sigint = previous;
	}
	++interrupt_users;
	pthread_mutex_unlock(&interrupt_lock);
	return 1;
}

/* Takes the handler back after the last call; 1 when Ctrl-C came meanwhile. */
static int release_sigint(void)
{
	int was_interrupted = 0;
	pthread_mutex_lock(&interrupt_lock);
	if (--interrupt_users == 0) {
		sigaction(SIGINT, &python_sigint, NULL);
		if (interrupted) {
			if (interrupted_tty >= 0) {
				tcsetattr(interrupted_tty, TCSANOW, &interrupted_settings);
				close(interrupted_tty);
				interrupted_tty = -1;
			}
			interrupted = 0;
			was_interrupted = 1;
		}
	}
	pthread_mutex_unlock(&interrupt_lock);
	return was_interrupted;
}

/* --- Calls ----------------------------------------------------------------- */

static int count_of(PyObject *count, Py_ssize_t length, int32_t *passed)
{
	long long value;
	PyObject *index;
	if (count == Py_None) {
		index = PyLong_FromSsize_t(length);
	} else {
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

static PyObject *Export_call(PyObject *self_object, PyObject *args, PyObject *kwargs)
{
	Export *self = (Export *)self_object;
	PyObject *outcomes, *count = Py_None;
	if ((kwargs != NULL && PyDict_Size(kwargs) != 0) || !PyArg_UnpackTuple(args, "Export", 1, 2, &outcomes, &count)) {
		if (!PyErr_Occurred())
			PyErr_SetString(PyExc_TypeError, "an export takes (outcomes, count)");
		return NULL;
	}

	Py_buffer view;
	int have_view = 0;
	PyObject *converted = NULL;
	const float *address = NULL;
	Py_ssize_t length = 0;
	if (is_direct_type((PyObject *)Py_TYPE(outcomes))) {
		if (PyObject_GetBuffer(outcomes, &view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) == 0) {
			if (view.itemsize == 4 && is_binary32(view.format)) {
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
		converted = PyObject_CallFunctionObjArgs(self->convert, outcomes, NULL);
		if (converted == NULL)
			return NULL;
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
	/* No outcome is read from an empty buffer; it gets a real address all the same. */
	static const float nothing = 0.0f;
	if (length == 0)
		address = &nothing;

	double value = 0.0;
	const int catching = self->kind == MAY_WAIT && catch_sigint();
	PyThreadState *thread = PyEval_SaveThread();
	self->function(&value, address, &passed);
	PyEval_RestoreThread(thread);
	if (catching && release_sigint() && PyErr_CheckSignals() != 0)
		goto done;
	result = PyFloat_FromDouble(value);
done:
	if (have_view)
		PyBuffer_Release(&view);
	Py_XDECREF(converted);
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

static PyMethodDef methods[] = {
	{"pass_directly", pass_directly, METH_O,
		"pass_directly(type): a C-contiguous binary32 buffer of exactly this type is passed as it is."},
	{NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_def = {
	PyModuleDef_HEAD_INIT, "tavro32._tavro32",
	"The calls into libtavro32 for the tavro32 package.", -1, methods, NULL, NULL, NULL, NULL,
};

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
	if (PyModule_AddIntConstant(module, "READS_ANY", READS_ANY) != 0
		|| PyModule_AddIntConstant(module, "READS_FIRST", READS_FIRST) != 0
		|| PyModule_AddIntConstant(module, "MAY_WAIT", MAY_WAIT) != 0) {
		Py_DECREF(module);
		return NULL;
	}
	if (direct_count == 0) {
		PyObject *memoryview = (PyObject *)&PyMemoryView_Type;
		Py_INCREF(memoryview);
		direct_types[direct_count++] = memoryview;
	}
	return module;
}
