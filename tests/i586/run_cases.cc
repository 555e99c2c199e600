// The library's own sources built for the Pentium's x87 unit as a static
// i386 Linux program, run under qemu-i386 with a CPU that has no SSE: any
// SSE instruction that slipped into the shared sources faults here. It runs
// the case table under the control word Windows gives every thread, and
// the meetings of two NaNs where the x87 unit alone would choose the other
// one. The error box is a stand-in that counts and keeps the message.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "harness/cases.h"
#include "hostlib/fpenv.h"
#include "mathreport.h"
#include "tavro32.h"

using namespace tavro;

namespace tavro {

// The error box's stand-in (error_box.cc).
extern int boxes_shown;
extern std::string last_message;

} // namespace tavro

namespace {

using stat_fn = void (*)(double *, const float *, const std::int32_t *);
const stat_fn stats[] = {AVERAGE, MIN, MAX, STDEV};

int failures;

void check(const char *name, int stat, const float *outcomes, std::int32_t count, std::uint64_t expect, int boxes)
{
	const std::uint64_t unwritten = 0x5A5A5A5A5A5A5A5Aull;
	double result;
	std::memcpy(&result, &unwritten, sizeof result);
	tavro::boxes_shown = 0;
	tavro::last_message.clear();
	stats[stat](&result, outcomes, &count);
	std::uint64_t bits;
	std::memcpy(&bits, &result, sizeof bits);
	if (bits != expect || tavro::boxes_shown != boxes ||
	    (boxes && tavro::last_message != "sqrt: DOMAIN error")) {
		std::printf("FAIL %s (%s): expected 0x%016" PRIX64 " with %d boxes, got 0x%016" PRIX64
		            " with %d boxes (\"%s\")\n",
		            name, stat_name(static_cast<stat_kind>(stat)), expect, boxes, bits, tavro::boxes_shown,
		            tavro::last_message.c_str());
		failures++;
	}
}

float from_bits(std::uint32_t b)
{
	float f;
	std::memcpy(&f, &b, sizeof f);
	return f;
}

} // namespace

int main()
{
	// Linux starts a process with 0x037F (64-bit precision); Windows gives
	// every thread 0x027F.
	fp_set_x87(FP_WINDOWS_X87);

	static float outcomes[TAVRO32_MAXNUMTRIALS + 1];
	for (std::size_t i = 0; i < case_count; i++) {
		const table_case &c = case_table[i];
		fill_outcomes(&c, outcomes);
		check(c.name, c.stat, outcomes, c.count, c.expect, c.boxes);
	}

	// The running sum's NaN survives, quieted, though the later one has
	// the larger significand.
	const float nans[] = {from_bits(0x7FA00001u), from_bits(0x7FFFFFFFu)};
	check("signalling NaN, then a larger one", TAVRO_AVERAGE, nans, 2, 0x7FFC000020000000ull, 0);
	check("signalling NaN, then a larger one", TAVRO_STDEV, nans, 2, 0x7FFC000020000000ull, 0);
	const float after_one[] = {1.0f, from_bits(0xFFC00001u), from_bits(0x7FFFFFFFu)};
	check("1, negative NaN, larger NaN", TAVRO_AVERAGE, after_one, 3, 0xFFF8000020000000ull, 0);
	check("1, negative NaN, larger NaN", TAVRO_STDEV, after_one, 3, 0x7FF8002000000000ull, 1);

	std::printf("%zu cases and 4 NaN meetings on the x87 unit, %d failed\n", case_count, failures);
	return failures ? 1 : 0;
}
