// Hosts on ARM that run with unusual floating-point settings in FPCR
// (FPSCR on 32-bit ARM): flush-to-zero, default-NaN mode (both set by
// fast-math startup code, the pair once called RunFast), or another
// rounding mode. The library reads and changes none of them; these tests
// pin what each gives a host, as the MXCSR and x87 ones do on x86.
#include <bit>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/cases.h"
#include "harness/run_case.h"
#include "hostlib/box_watch.h"
#include "hostlib/fpenv.h"
#include "model.h"
#include "test_api.h"
#include "widen_cases.h"

using namespace tavro;

namespace {

constexpr uint32_t FZ = 1u << 24;
constexpr uint32_t DN = 1u << 25;
constexpr uint32_t RMODE = 3u << 22;
// RMode codes: toward +inf, toward -inf, toward zero.
constexpr uint32_t ROUND_UP = 1u << 22, ROUND_DOWN = 2u << 22, ROUND_ZERO = 3u << 22;

struct settings_call {
	uint64_t bits = 0;
	int boxes = 0;
	bool unchanged = false;
};

// One call with the host's register set to `fpcr`, which must read back
// the same after it.
settings_call call_with(uint32_t fpcr, int stat, const float *outcomes, int32_t count)
{
	const uint32_t saved = fp_read_arm_control();
	settings_call c;
	box_watch watch;
	fp_write_arm_control(fpcr);
	c.bits = call_stat(test_api().stat[stat], outcomes, count);
	c.unchanged = fp_read_arm_control() == fpcr;
	fp_write_arm_control(saved);
	c.boxes = static_cast<int>(watch.finish().size());
	return c;
}

std::string settings_text(uint32_t fpcr)
{
	std::ostringstream text;
	text << std::hex << ", control register " << fpcr;
	return text.str();
}

uint32_t plain()
{
	return fp_read_arm_control() & ~(FZ | DN | RMODE);
}

std::vector<float> floats(const std::vector<uint32_t> &patterns)
{
	std::vector<float> outcomes(patterns.size());
	std::memcpy(outcomes.data(), patterns.data(), outcomes.size() * sizeof(float));
	return outcomes;
}

// Every case of the table, or all but AVERAGE's, under these settings.
void expect_the_table_under(uint32_t fpcr, bool with_average)
{
	for (size_t i = 0; i < case_count; i++) {
		const table_case &c = case_table[i];
		if (c.stat == TAVRO_AVERAGE && !with_average)
			continue;
		std::vector<float> outcomes(static_cast<size_t>(c.length > 0 ? c.length : 1));
		fill_outcomes(&c, outcomes.data());
		settings_call r = call_with(fpcr, c.stat, outcomes.data(), c.count);
		EXPECT_EQ(hex64(r.bits), hex64(c.expect)) << c.name << settings_text(fpcr);
		EXPECT_EQ(r.boxes, c.boxes) << c.name << settings_text(fpcr);
		EXPECT_TRUE(r.unchanged) << c.name << settings_text(fpcr) << ": the call changed the control register";
	}
}

// Flush-to-zero makes the processor read a subnormal operand as zero,
// conversions included; MIN, MAX and STDEV widen each outcome exactly
// all the same.
TEST(HostSettings, FlushToZeroLeavesMinMaxAndStdevExact)
{
	for (const widen_case &w : widen_cases) {
		const std::vector<float> outcomes = floats(w.outcomes);
		const auto n = static_cast<int32_t>(outcomes.size());
		for (uint32_t fpcr : {plain(), plain() | FZ, plain() | FZ | DN}) {
			settings_call c = call_with(fpcr, w.stat, outcomes.data(), n);
			EXPECT_EQ(hex64(c.bits), hex64(w.expect)) << w.name << settings_text(fpcr);
			EXPECT_EQ(c.boxes, 0) << w.name;
			EXPECT_TRUE(c.unchanged) << w.name << ": the call changed the control register";
		}
	}
}

TEST(HostSettings, FlushToZeroLeavesTheCaseTableAsItIsButForAverage)
{
	expect_the_table_under(plain() | FZ, false);
}

// AVERAGE adds and divides binary32 values under the host's settings, as
// with MXCSR's denormals-are-zero on x86: a subnormal outcome counts as zero.
TEST(HostSettings, AverageAddsUnderTheHostsFlushToZero)
{
	const std::vector<float> two_tiny = floats({0x00000001u, 0x00000001u});
	EXPECT_EQ(hex64(call_with(plain(), TAVRO_AVERAGE, two_tiny.data(), 2).bits), hex64(0x36A0000000000000ull));
	settings_call c = call_with(plain() | FZ, TAVRO_AVERAGE, two_tiny.data(), 2);
	EXPECT_EQ(hex64(c.bits), hex64(0));
	EXPECT_TRUE(c.unchanged);
}

// In default-NaN mode every NaN the processor gives is its default NaN
// (0x7FF8000000000000, positive); the library makes its NaNs from the bits,
// so the whole table, its payloads, signs and boxes, stays as it is.
TEST(HostSettings, DefaultNanModeLeavesTheCaseTableAsItIs)
{
	expect_the_table_under(plain() | DN, true);
	expect_the_table_under(plain() | FZ | DN, false);
}

// Outcomes whose sums round at almost every step.
std::vector<uint32_t> rounding_outcomes(int32_t n, uint32_t seed)
{
	std::vector<uint32_t> patterns(static_cast<size_t>(n));
	for (uint32_t &b : patterns) {
		seed = seed * 1664525u + 1013904223u;
		const uint32_t exponent = 110u + ((seed >> 24) % 30u);
		const uint32_t mantissa = seed & 0x7FFFFFu;
		seed = seed * 1664525u + 1013904223u;
		b = (seed & 0x80000000u) | (exponent << 23) | mantissa;
	}
	return patterns;
}

// A host that sets a rounding mode in the register gets results under that
// rounding, as the model computes them under the same register; each mode
// changes some result, or the test would show nothing.
TEST(HostSettings, EachRoundingModeIsFollowed)
{
	for (uint32_t round : {ROUND_UP, ROUND_DOWN, ROUND_ZERO}) {
		const uint32_t fpcr = plain() | round;
		int differ = 0;
		for (int32_t n : {3, 77, 1000, 5000}) {
			const std::vector<uint32_t> patterns = rounding_outcomes(n, 13u * static_cast<uint32_t>(n) + round);
			const std::vector<float> outcomes = floats(patterns);
			for (int stat = 0; stat < TAVRO_NSTATS; stat++) {
				settings_call r = call_with(fpcr, stat, outcomes.data(), n);
				const uint32_t saved = fp_read_arm_control();
				fp_write_arm_control(fpcr);
				const model_result m = model_stat(stat, patterns.data(), n);
				fp_write_arm_control(saved);
				const uint64_t nearest = model_stat(stat, patterns.data(), n).bits;
				const std::string what = std::string(export_names[1 + stat]) + " of " + std::to_string(n) +
				                         " outcomes" + settings_text(fpcr);
				EXPECT_EQ(hex64(r.bits), hex64(m.bits)) << what;
				EXPECT_EQ(r.boxes, m.boxes) << what;
				EXPECT_TRUE(r.unchanged) << what << ": the call changed the control register";
				differ += m.bits != nearest;
			}
		}
		EXPECT_GT(differ, 0) << "no result changed" << settings_text(fpcr);
	}
}

} // namespace
