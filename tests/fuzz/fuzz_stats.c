/*
 * libFuzzer target: arbitrary counts and outcomes for all five exports,
 * under each of the four rounding modes, every result compared bit for bit
 * with the model of tests/model, and every error box counted.
 *
 * An input is: byte 0, whose low two bits pick the rounding mode (nearest,
 * toward zero, upward, downward); bytes 1 to 4, the count, little-endian;
 * then the outcomes, four bytes each, repeated as often as the count needs.
 *
 * The outcomes are laid out so that AddressSanitizer sees any read past
 * what the count allows: exactly `count` elements, one element for MIN and
 * MAX when the count is below 1, and poisoned memory where nothing may be
 * read (a count above the limit; AVERAGE and STDEV of a count below 1).
 *
 * Natively an error box is a line on standard error, which waits for Enter
 * only on a controlling terminal: run this without one (setsid --wait).
 * Each STDEV call's standard error goes to a pipe, where its box lines are
 * counted; sanitizer reports go to the real standard error.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <fenv.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#include "model.h"
#include "tavro32.h"

#define LIMIT 5000
#define UNWRITTEN 0x5A5A5A5A5A5A5A5Aull

static const int modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
static const char *const mode_names[4] = {"nearest", "toward zero", "upward", "downward"};
static const char *const stat_names[4] = {"AVERAGE", "MIN", "MAX", "STDEV"};
static void (*const stats[4])(double *, const float *, const int32_t *) = {AVERAGE, MIN, MAX, STDEV};

static int report_fd = 2;       /* the real standard error */
static int box_pipe[2];         /* where STDEV's standard error goes */
static char box_line[160];      /* "<caption>: sqrt: DOMAIN error\n" */
static float *unreadable;       /* poisoned: reading it is a report */

static unsigned long executions, boxes_seen, nan_meets;

static void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void say(const char *format, ...)
{
	char buf[1024];
	va_list ap;
	va_start(ap, format);
	int n = vsnprintf(buf, sizeof buf, format, ap);
	va_end(ap);
	if (n > 0)
		(void)!write(report_fd, buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
}

static void print_totals(void)
{
	say("tavro32_fuzz: %lu inputs, %lu error boxes, %lu where two NaNs met\n", executions, boxes_seen, nan_meets);
}

/* The caption the box must carry: the executable's path cut to 79
   characters, then what follows its last backslash, else its last colon. */
static void expect_box_line(void)
{
	char path[80];
	ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
	path[n < 0 ? 0 : n] = '\0';
	const char *caption = n > 0 ? path : "tavro32.dll";
	const char *cut = strrchr(caption, '\\');
	if (!cut)
		cut = strrchr(caption, ':');
	if (cut)
		caption = cut + 1;
	snprintf(box_line, sizeof box_line, "%s: sqrt: DOMAIN error\n", caption);
}

int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	(void)argc;
	(void)argv;
	int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
	if (tty >= 0) {
		fprintf(stderr, "tavro32_fuzz: run me without a controlling terminal (setsid --wait): "
		                "every error box would wait for Enter\n");
		exit(2);
	}
	report_fd = dup(2);
	__sanitizer_set_report_fd((void *)(intptr_t)report_fd);
	if (pipe2(box_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
		perror("pipe");
		exit(2);
	}
	expect_box_line();
	static float poisoned[16] __attribute__((aligned(64)));
	unreadable = poisoned;
	ASAN_POISON_MEMORY_REGION(poisoned, sizeof poisoned);
	atexit(print_totals);
	return 0;
}

static __attribute__((noreturn)) void mismatch(const char *what, int stat, int32_t count, int mode,
                                                uint64_t want, uint64_t got)
{
	say("tavro32_fuzz: %s: %s, count %d, rounding %s: expected 0x%016llX, got 0x%016llX\n", what,
	    stat_names[stat], (int)count, mode_names[mode], (unsigned long long)want, (unsigned long long)got);
	abort();
}

static void read_controls(uint16_t *x87, uint32_t *mxcsr)
{
	__asm__ volatile("fnstcw %0" : "=m"(*x87));
	__asm__ volatile("stmxcsr %0" : "=m"(*mxcsr));
	*mxcsr &= ~0x3Fu; /* the exception flags may be raised; the controls stay */
}

/* Calls the statistic with standard error in the pipe; returns the bits
   of the result location and the number of box lines it wrote. */
static uint64_t call(int stat, const float *outcomes, int32_t count, int mode, int *boxes)
{
	uint64_t slots[3] = {UNWRITTEN, UNWRITTEN, UNWRITTEN};
	double *result = (double *)&slots[1];
	int32_t n = count;
	uint16_t x87_before, x87_after;
	uint32_t mx_before, mx_after;

	if (stat == 3 && dup2(box_pipe[1], 2) < 0)
		abort();
	read_controls(&x87_before, &mx_before);
	stats[stat](result, outcomes, &n);
	read_controls(&x87_after, &mx_after);
	if (stat == 3 && dup2(report_fd, 2) < 0)
		abort();

	if (x87_after != x87_before)
		mismatch("x87 control word changed", stat, count, mode, x87_before, x87_after);
	if (mx_after != mx_before)
		mismatch("MXCSR controls changed", stat, count, mode, mx_before, mx_after);
	if (fegetround() != modes[mode])
		mismatch("rounding mode changed", stat, count, mode, (uint64_t)modes[mode], (uint64_t)fegetround());
	if (slots[0] != UNWRITTEN || slots[2] != UNWRITTEN)
		mismatch("wrote beside the result", stat, count, mode, UNWRITTEN, slots[0] != UNWRITTEN ? slots[0] : slots[2]);
	if (n != count)
		mismatch("changed the count", stat, count, mode, (uint64_t)count, (uint64_t)n);

	*boxes = 0;
	if (stat == 3) {
		char got[4096];
		size_t have = 0;
		ssize_t r;
		while ((r = read(box_pipe[0], got + have, sizeof got - 1 - have)) > 0)
			have += (size_t)r;
		got[have] = '\0';
		size_t line = strlen(box_line);
		for (const char *p = got; *p; p += line, ++*boxes) {
			if (strncmp(p, box_line, line) != 0) {
				say("tavro32_fuzz: STDEV wrote \"%s\" where a box line \"%s\" or nothing was due\n", got, box_line);
				abort();
			}
		}
	}

	uint64_t bits;
	memcpy(&bits, result, sizeof bits);
	return bits;
}

static int is_nan(uint64_t b)
{
	return (b & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (b & 0x000FFFFFFFFFFFFFull);
}

/* When two NaNs meet, IEEE 754 leaves open whose payload the result takes,
   and compilers commute additions freely: the result may then be any of the
   NaNs that took part, quieted, or the default NaN; past the square root,
   a NaN with its sign set is a domain error. */
static int one_of_the_nans(int stat, const uint32_t *patterns, int32_t count, uint64_t got, int boxes)
{
	if (stat == 3 && boxes == 1)
		return got == TAVRO32_DOMAIN_NAN_BITS;
	if (boxes != 0 || !is_nan(got))
		return 0;
	if (got == 0xFFF8000000000000ull)
		return stat == 0;
	for (int32_t i = 0; i < count; i++) {
		uint32_t f = patterns[i];
		if ((f & 0x7F800000u) != 0x7F800000u || !(f & 0x007FFFFFu))
			continue;
		uint64_t wide = ((uint64_t)(f & 0x80000000u) << 32) | 0x7FF8000000000000ull |
		                ((uint64_t)(f & 0x003FFFFFu) << 29);
		if (wide == got)
			return stat == 0 || !(got >> 63);
	}
	return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 5)
		return 0;
	int mode = data[0] & 3;
	uint32_t raw = (uint32_t)data[1] | (uint32_t)data[2] << 8 | (uint32_t)data[3] << 16 | (uint32_t)data[4] << 24;
	int32_t count;
	memcpy(&count, &raw, sizeof count);
	const uint8_t *bytes = data + 5;
	size_t given = (size - 5) / 4;

	/* The outcomes as the count allows them to be read. */
	size_t length = count > LIMIT ? 0 : count < 1 ? 1 : (size_t)count;
	uint32_t *patterns = malloc(length ? length * sizeof *patterns : 1);
	for (size_t i = 0; i < length; i++) {
		uint32_t b = 0;
		if (given)
			memcpy(&b, bytes + 4 * (i % given), sizeof b);
		patterns[i] = b;
	}
	float *outcomes = malloc(length ? length * sizeof *outcomes : 1);
	memcpy(outcomes, patterns, length * sizeof *outcomes);

	if (MAXNUMTRIALS() != LIMIT)
		mismatch("MAXNUMTRIALS", 0, count, mode, LIMIT, (uint64_t)MAXNUMTRIALS());

	if (fesetround(modes[mode]) != 0)
		abort();
	for (int stat = 0; stat < 4; stat++) {
		int reads_none = count > LIMIT || ((stat == 0 || stat == 3) && count < 1);
		const float *given_outcomes = reads_none ? unreadable : outcomes;
		int boxes;
		uint64_t got = call(stat, given_outcomes, count, mode, &boxes);
		struct model_result want = model_stat(stat, patterns, count);
		boxes_seen += (unsigned long)boxes;
		if (want.nan_meets_nan) {
			nan_meets++;
			if (!one_of_the_nans(stat, patterns, count, got, boxes))
				mismatch("not one of the NaNs that met", stat, count, mode, want.bits, got);
			continue;
		}
		if (got != want.bits)
			mismatch("result", stat, count, mode, want.bits, got);
		if (boxes != want.boxes)
			mismatch("error boxes", stat, count, mode, (uint64_t)want.boxes, (uint64_t)boxes);
	}
	fesetround(FE_TONEAREST);
	executions++;
	free(outcomes);
	free(patterns);
	return 0;
}
