/*
 * A host as a Visual Studio user writes one: only tavro32.h, linked with
 * Microsoft's kind of linker against tavro32.lib. There is no C runtime
 * here, so the host declares the few Windows functions it uses, has its own
 * entry point and formats its own lines. It prints what consumer.c prints,
 * then passes STDEV an outcome it cannot read from inside a __try block:
 * the access violation must reach its __except handler, and the host then
 * carries on calling the DLL. Compiles cleanly with /W4 as C and as C++.
 */
#include "tavro32.h"

#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *data, unsigned long size, unsigned long *written,
                                              void *overlapped);
__declspec(dllimport) void *__stdcall VirtualAlloc(void *address, uintptr_t size, unsigned long type, unsigned long protect);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);
unsigned long __cdecl _exception_code(void);

/* Tells the linker that the program uses floating point; the C runtime
   would define it. */
int _fltused = 0;
#ifdef __cplusplus
}
#endif

#define STD_OUTPUT_HANDLE ((unsigned long)-11)
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005ul

static float many[TAVRO32_MAXNUMTRIALS + 1];
static char line[80];

static void put(const char *text)
{
	unsigned long length = 0, written = 0;
	while (text[length])
		length++;
	WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, 0);
}

/* "NAME" padded to 22 columns and a space, as printf("%-22s ") does. */
static int label(const char *what)
{
	int n = 0;
	while (what[n] && n < (int)sizeof line - 2) {
		line[n] = what[n];
		n++;
	}
	while (n < 22)
		line[n++] = ' ';
	line[n++] = ' ';
	return n;
}

static void show(const char *what, double result)
{
	union {
		double d;
		uint64_t bits;
	} u;
	int n = label(what), i;
	u.d = result;
	line[n++] = '0';
	line[n++] = 'x';
	for (i = 15; i >= 0; i--)
		line[n++] = "0123456789ABCDEF"[(u.bits >> (4 * i)) & 0xF];
	line[n++] = '\n';
	line[n] = '\0';
	put(line);
}

static void show_count(const char *what, int32_t value)
{
	char digits[12];
	int n = label(what), d = 0;
	do {
		digits[d++] = (char)('0' + value % 10);
		value /= 10;
	} while (value > 0);
	while (d > 0)
		line[n++] = digits[--d];
	line[n++] = '\n';
	line[n] = '\0';
	put(line);
}

/* STDEV of three outcomes at an unreadable address: 1 when the access
   violation reached this frame's handler. */
static int fault_reaches_the_host(const float *unreadable)
{
	double r = 0;
	int32_t n = 3;
	__try {
		STDEV(&r, unreadable, &n);
	} __except (_exception_code() == EXCEPTION_ACCESS_VIOLATION ? 1 : 0) {
		return 1;
	}
	return 0;
}

void __cdecl host_main(void)
{
	const float three[3] = {3.0f, 1.0f, 2.0f};
	const float two[2] = {-1.5f, 2.5f};
	int32_t n = 3;
	double r;
	int i;
	const float *unreadable;

	show_count("MAXNUMTRIALS", MAXNUMTRIALS());
	AVERAGE(&r, three, &n);
	show("AVERAGE 3 1 2", r);
	MIN(&r, three, &n);
	show("MIN 3 1 2", r);
	MAX(&r, three, &n);
	show("MAX 3 1 2", r);
	STDEV(&r, three, &n);
	show("STDEV 3 1 2", r);

	n = 2;
	STDEV(&r, two, &n);
	show("STDEV -1.5 2.5", r);

	for (i = 0; i < TAVRO32_MAXNUMTRIALS; i++)
		many[i] = 0.1f;
	n = TAVRO32_MAXNUMTRIALS;
	AVERAGE(&r, many, &n);
	show("AVERAGE 5000 x 0.1f", r);

	n = TAVRO32_MAXNUMTRIALS + 1;
	AVERAGE(&r, many, &n);
	show("AVERAGE over the limit", r);
	STDEV(&r, many, &n);
	show("STDEV over the limit", r);

	/* MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS */
	unreadable = (const float *)VirtualAlloc(0, 4096, 0x3000, 0x01);
	line[label("STDEV unreadable")] = '\0';
	put(line);
	put(unreadable && fault_reaches_the_host(unreadable) ? "fault caught by the host\n" : "fault NOT caught\n");
	n = 3;
	AVERAGE(&r, three, &n);
	show("AVERAGE after it", r);
	ExitProcess(0);
}
