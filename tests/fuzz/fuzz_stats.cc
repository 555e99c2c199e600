/*
 * libFuzzer target: arbitrary counts and outcomes for all five exports,
 * under each of the four rounding modes, every result compared bit for bit
 * with the model of tests/model, NaN payloads included, and every error box
 * counted.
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
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cfenv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#include "hostlib/fpenv.h"
#include "model.h"
#include "tavro32.h"

using namespace tavro;

namespace {

constexpr int32_t LIMIT = 5000;
constexpr uint64_t UNWRITTEN = 0x5A5A5A5A5A5A5A5Aull;

constexpr std::array<int, 4> modes = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
constexpr std::array<const char *, 4> mode_names = {"nearest", "toward zero", "upward", "downward"};
constexpr std::array<const char *, 4> stat_names = {"AVERAGE", "MIN", "MAX", "STDEV"};
constexpr std::array<tavro32_stat_fn, 4> stats = {AVERAGE, MIN, MAX, STDEV};

int report_fd = 2;       /* the real standard error */
int box_pipe[2];         /* where STDEV's standard error goes */
char box_line[160];      /* "<caption>: sqrt: DOMAIN error\n" */
float *unreadable;       /* poisoned: reading it is a report */

unsigned long executions, boxes_seen;

__attribute__((format(printf, 1, 2))) void say(const char *format, ...)
{
	char buf[1024];
	va_list ap;
	va_start(ap, format);
	int n = vsnprintf(buf, sizeof buf, format, ap);
	va_end(ap);
	if (n > 0)
		(void)!write(report_fd, buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
}

void print_totals()
{
	say("tavro32_fuzz: %lu inputs, %lu error boxes\n", executions, boxes_seen);
}

/* The caption the box must carry: the executable's path cut to 79
   characters, then what follows its last backslash, else its last colon. */
void expect_box_line()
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
	if (tty >= 0) {
		fprintf(stderr, "tavro32_fuzz: run me without a controlling terminal (setsid --wait): "
		                "every error box would wait for Enter\n");
		exit(2);
	}
	report_fd = dup(2);
	__sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(report_fd)));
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

namespace {

[[noreturn]] void mismatch(const char *what, int stat, int32_t count, int mode, uint64_t want, uint64_t got)
{
	say("tavro32_fuzz: %s: %s, count %d, rounding %s: expected 0x%016llX, got 0x%016llX\n", what,
	    stat_names[stat], static_cast<int>(count), mode_names[mode], static_cast<unsigned long long>(want),
	    static_cast<unsigned long long>(got));
	abort();
}

/* Calls the statistic with standard error in the pipe; returns the bits
   of the result location and the number of box lines it wrote. */
uint64_t call(int stat, const float *outcomes, int32_t count, int mode, int *boxes)
{
	uint64_t slots[3] = {UNWRITTEN, UNWRITTEN, UNWRITTEN};
	double *result = reinterpret_cast<double *>(&slots[1]);
	int32_t n = count;

	if (stat == 3 && dup2(box_pipe[1], 2) < 0)
		abort();
	/* The exception flags may be raised; the controls stay. */
	const fp_controls before = fp_read();
	stats[stat](result, outcomes, &n);
	const fp_controls after = fp_read();
	if (stat == 3 && dup2(report_fd, 2) < 0)
		abort();

	if (after.x87 != before.x87)
		mismatch("x87 control word changed", stat, count, mode, before.x87, after.x87);
	if (after.mxcsr != before.mxcsr)
		mismatch("MXCSR controls changed", stat, count, mode, before.mxcsr, after.mxcsr);
	if (fegetround() != modes[mode])
		mismatch("rounding mode changed", stat, count, mode, static_cast<uint64_t>(modes[mode]), static_cast<uint64_t>(fegetround()));
	if (slots[0] != UNWRITTEN || slots[2] != UNWRITTEN)
		mismatch("wrote beside the result", stat, count, mode, UNWRITTEN, slots[0] != UNWRITTEN ? slots[0] : slots[2]);
	if (n != count)
		mismatch("changed the count", stat, count, mode, static_cast<uint64_t>(count), static_cast<uint64_t>(n));

	*boxes = 0;
	if (stat == 3) {
		char got[4096];
		size_t have = 0;
		ssize_t r;
		while ((r = read(box_pipe[0], got + have, sizeof got - 1 - have)) > 0)
			have += static_cast<size_t>(r);
		got[have] = '\0';
		size_t line = strlen(box_line);
		for (const char *p = got; *p; p += line, ++*boxes) {
			if (strncmp(p, box_line, line) != 0) {
				say("tavro32_fuzz: STDEV wrote \"%s\" where a box line \"%s\" or nothing was due\n", got, box_line);
				abort();
			}
		}
	}

	return slots[1];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 5)
		return 0;
	int mode = data[0] & 3;
	uint32_t raw = uint32_t{data[1]} | uint32_t{data[2]} << 8 | uint32_t{data[3]} << 16 | uint32_t{data[4]} << 24;
	int32_t count = std::bit_cast<int32_t>(raw);
	const uint8_t *bytes = data + 5;
	size_t given = (size - 5) / 4;

	/* The outcomes as the count allows them to be read, in a heap block of
	   exactly that size. */
	size_t length = count > LIMIT ? 0 : count < 1 ? 1 : static_cast<size_t>(count);
	std::vector<uint32_t> patterns(length);
	for (size_t i = 0; i < length; i++)
		if (given)
			std::memcpy(&patterns[i], bytes + 4 * (i % given), sizeof patterns[i]);
	std::vector<float> outcomes(length); /* copied as bytes: a signalling NaN stays one */
	if (length)
		std::memcpy(outcomes.data(), patterns.data(), length * sizeof(float));

	if (MAXNUMTRIALS() != LIMIT)
		mismatch("MAXNUMTRIALS", 0, count, mode, LIMIT, static_cast<uint64_t>(MAXNUMTRIALS()));

	if (fesetround(modes[mode]) != 0)
		abort();
	for (int stat = 0; stat < 4; stat++) {
		bool reads_none = count > LIMIT || ((stat == 0 || stat == 3) && count < 1);
		const float *given_outcomes = reads_none ? unreadable : outcomes.data();
		int boxes;
		uint64_t got = call(stat, given_outcomes, count, mode, &boxes);
		model_result want = model_stat(stat, patterns.data(), count);
		boxes_seen += static_cast<unsigned long>(boxes);
		if (got != want.bits)
			mismatch("result", stat, count, mode, want.bits, got);
		if (boxes != want.boxes)
			mismatch("error boxes", stat, count, mode, static_cast<uint64_t>(want.boxes), static_cast<uint64_t>(boxes));
	}
	fesetround(FE_TONEAREST);
	executions++;
	return 0;
}
