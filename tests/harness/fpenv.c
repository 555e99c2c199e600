/*
 * Reads, compares and sets the calling thread's rounding state, checking on x86 that the x87 and
 * SSE units agree.
 */
#include "fpenv.h"

#include <fenv.h>

/* Indexed by enum fp_round, like rc_code and the names below, so all three must keep its order. */
static const int fe_mode[] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};

/* x87 control word bits 10-11 and MXCSR bits 13-14 hold the same code. */
static const unsigned rc_code[] = {0, 3, 2, 1};

struct fp_controls fp_read(void)
{
	struct fp_controls c;
	c.round = fegetround();
	c.x87 = 0;
	c.mxcsr = 0;
#if defined(__i386__) || defined(__x86_64__)
	__asm__ volatile("fnstcw %0" : "=m"(c.x87));
	__asm__ volatile("stmxcsr %0" : "=m"(c.mxcsr));
	/* The low six bits are sticky exception flags, which ordinary arithmetic raises; only the
	   controls are kept. */
	c.mxcsr &= ~0x3Fu;
#endif
	return c;
}

int fp_equal(struct fp_controls a, struct fp_controls b)
{
	return a.round == b.round && a.x87 == b.x87 && a.mxcsr == b.mxcsr;
}

int fp_set_round(enum fp_round mode)
{
	if (fesetround(fe_mode[mode]) != 0)
		return -1;
	struct fp_controls c = fp_read();
	unsigned code = rc_code[mode];
#if defined(__i386__) || defined(__x86_64__)
	/* For FP_UPWARD both fields must read 2; one unit lagging behind is a failure. */
	if (((c.x87 >> 10) & 3u) != code || ((c.mxcsr >> 13) & 3u) != code)
		return -1;
#else
	(void)code;
#endif
	return c.round == fe_mode[mode] ? 0 : -1;
}

const char *fp_round_name(enum fp_round mode)
{
	static const char *const names[] = {"to nearest", "toward zero", "upward", "downward"};
	return names[mode];
}

void fp_windows_default(void)
{
#if defined(_WIN32) && defined(__i386__)
	const uint16_t cw = FP_WINDOWS_X87;
	__asm__ volatile("fldcw %0" : : "m"(cw));
#endif
}
