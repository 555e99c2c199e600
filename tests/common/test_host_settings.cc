// Hosts that run with unusual floating-point settings: MXCSR's
// denormals-are-zero and flush-to-zero bits (set by -Ofast startup code),
// only the x87 control word changed, or only MXCSR's rounding changed.
// The library reads and changes none of them; these tests pin what each
// gives a host.
#include <bit>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/cases.h"
#include "harness/run_case.h"
#include "harness/seeded.h"
#include "hostlib/box_watch.h"
#include "hostlib/fpenv.h"
#include "model.h"
#include "test_api.h"
#include "widen_cases.h"

using namespace tavro;

namespace {

// The host's settings for one call; the control registers are compared
// before and after it, exception flags aside.
struct settings_call {
	uint64_t bits = 0;
	int boxes = 0;
	bool unchanged = false;
};

settings_call call_with(uint32_t mxcsr, uint16_t x87, int stat, const float *outcomes, int32_t count)
{
	settings_call c;
	box_watch watch;
	{
		fp_scope saved;
		fp_set_mxcsr(mxcsr);
		fp_set_x87(x87);
		c.bits = call_stat(test_api().stat[stat], outcomes, count);
		c.unchanged = (fp_mxcsr() & MXCSR_CONTROL) == (mxcsr & MXCSR_CONTROL) && fp_x87() == x87;
	}
	c.boxes = static_cast<int>(watch.finish().size());
	return c;
}

TEST(HostSettings, DenormalsAreZeroLeaveMinMaxAndStdevExact)
{
	const uint32_t normal = fp_mxcsr() & ~(MXCSR_DAZ | MXCSR_FTZ | MXCSR_ROUND);
	const uint16_t x87 = fp_x87();
	for (const widen_case &w : widen_cases) {
		std::vector<float> outcomes(w.outcomes.size());
		std::memcpy(outcomes.data(), w.outcomes.data(), outcomes.size() * sizeof(float));
		const auto n = static_cast<int32_t>(outcomes.size());
		for (uint32_t mxcsr : {normal, normal | MXCSR_DAZ, normal | MXCSR_DAZ | MXCSR_FTZ}) {
			settings_call c = call_with(mxcsr, x87, w.stat, outcomes.data(), n);
			EXPECT_EQ(hex64(c.bits), hex64(w.expect)) << w.name << ", MXCSR " << std::hex << mxcsr;
			EXPECT_EQ(c.boxes, 0) << w.name;
			EXPECT_TRUE(c.unchanged) << w.name << ": the call changed the control settings";
		}
	}
}

// The whole table under DAZ and FTZ: MIN, MAX and STDEV give the table's
// bits; AVERAGE, whose arithmetic is binary32 under the host's settings,
// differs only where an outcome or the mean is subnormal.
TEST(HostSettings, DenormalsAreZeroLeaveTheCaseTableAsItIs)
{
	const uint32_t daz = (fp_mxcsr() & ~MXCSR_ROUND) | MXCSR_DAZ | MXCSR_FTZ;
	const uint16_t x87 = fp_x87();
	for (size_t i = 0; i < case_count; i++) {
		const table_case &c = case_table[i];
		if (c.stat == TAVRO_AVERAGE)
			continue;
		std::vector<float> outcomes(static_cast<size_t>(c.length > 0 ? c.length : 1));
		fill_outcomes(&c, outcomes.data());
		settings_call r = call_with(daz, x87, c.stat, outcomes.data(), c.count);
		EXPECT_EQ(hex64(r.bits), hex64(c.expect)) << c.name;
		EXPECT_EQ(r.boxes, c.boxes) << c.name;
		EXPECT_TRUE(r.unchanged) << c.name << ": the call changed the control settings";
	}
}

#ifndef TAVRO_TEST_X87_DLL
TEST(HostSettings, AverageAddsUnderTheHostsDenormalsAreZero)
{
	const uint32_t normal = fp_mxcsr() & ~(MXCSR_DAZ | MXCSR_FTZ | MXCSR_ROUND);
	const uint16_t x87 = fp_x87();
	const float two_tiny[] = {std::bit_cast<float>(0x00000001u), std::bit_cast<float>(0x00000001u)};
	EXPECT_EQ(hex64(call_with(normal, x87, TAVRO_AVERAGE, two_tiny, 2).bits), hex64(0x36A0000000000000ull));
	// With DAZ each subnormal outcome counts as zero: the mean is +0.
	settings_call c = call_with(normal | MXCSR_DAZ, x87, TAVRO_AVERAGE, two_tiny, 2);
	EXPECT_EQ(hex64(c.bits), hex64(0));
	EXPECT_TRUE(c.unchanged);
}
#else
// The x87 DLL adds in the x87 unit, which has no denormals-are-zero mode:
// MXCSR's DAZ changes nothing for it.
TEST(HostSettings, X87DllAverageIgnoresMxcsrDenormalsAreZero)
{
	const uint32_t normal = fp_mxcsr() & ~(MXCSR_DAZ | MXCSR_FTZ | MXCSR_ROUND);
	const uint16_t x87 = fp_x87();
	const float two_tiny[] = {std::bit_cast<float>(0x00000001u), std::bit_cast<float>(0x00000001u)};
	for (uint32_t mxcsr : {normal, normal | MXCSR_DAZ, normal | MXCSR_DAZ | MXCSR_FTZ}) {
		settings_call c = call_with(mxcsr, x87, TAVRO_AVERAGE, two_tiny, 2);
		EXPECT_EQ(hex64(c.bits), hex64(0x36A0000000000000ull)) << "MXCSR " << std::hex << mxcsr;
		EXPECT_TRUE(c.unchanged);
	}
}
#endif

// ", MXCSR 1f80, x87 control word 27f": the settings a failure was under.
std::string settings_text(uint32_t mxcsr, uint16_t x87)
{
	std::ostringstream text;
	text << std::hex << ", MXCSR " << mxcsr << ", x87 control word " << x87;
	return text.str();
}

// Under these settings every case of the table gives its bits and boxes,
// and outcomes whose sums round at almost every step give the model's
// results under the default settings.
void expect_the_defaults_under(uint32_t mxcsr, uint16_t x87)
{
	const std::string settings = settings_text(mxcsr, x87);
	for (size_t i = 0; i < case_count; i++) {
		const table_case &c = case_table[i];
		std::vector<float> outcomes(static_cast<size_t>(c.length > 0 ? c.length : 1));
		fill_outcomes(&c, outcomes.data());
		settings_call r = call_with(mxcsr, x87, c.stat, outcomes.data(), c.count);
		EXPECT_EQ(hex64(r.bits), hex64(c.expect)) << c.name << settings;
		EXPECT_EQ(r.boxes, c.boxes) << c.name << settings;
		EXPECT_TRUE(r.unchanged) << c.name << settings;
	}
	for (int32_t n : {3, 77, 5000}) {
		std::vector<uint32_t> patterns = tavro::rounding_patterns(static_cast<size_t>(n), 99u + static_cast<uint32_t>(n));
		std::vector<float> outcomes(patterns.size());
		std::memcpy(outcomes.data(), patterns.data(), outcomes.size() * sizeof(float));
		for (int stat = 0; stat < TAVRO_NSTATS; stat++) {
			settings_call r = call_with(mxcsr, x87, stat, outcomes.data(), n);
			EXPECT_EQ(hex64(r.bits), hex64(model_stat(stat, patterns.data(), n).bits))
				<< stat_names[stat] << " of " << n << " outcomes" << settings;
		}
	}
}

// Under these settings, outcomes whose sums round at almost every step give
// the model's results under MXCSR rounding `round` (what the settings amount
// to for the DLL), with the same boxes and the settings left as they were.
// The mode must change some results, or the test shows nothing.
void expect_the_rounding_followed(uint32_t mxcsr, uint16_t x87, uint32_t round, uint32_t seed_step)
{
	const std::string settings = settings_text(mxcsr, x87);
	const uint32_t model_mxcsr = mxcsr & ~MXCSR_ROUND;
	int differ = 0;
	for (int32_t n : {3, 77, 1000, 5000}) {
		std::vector<uint32_t> patterns = tavro::rounding_patterns(static_cast<size_t>(n), seed_step * static_cast<uint32_t>(n));
		std::vector<float> outcomes(patterns.size());
		std::memcpy(outcomes.data(), patterns.data(), outcomes.size() * sizeof(float));
		for (int stat = 0; stat < TAVRO_NSTATS; stat++) {
			settings_call r = call_with(mxcsr, x87, stat, outcomes.data(), n);
			fp_set_mxcsr(model_mxcsr | round);
			const model_result m = model_stat(stat, patterns.data(), n);
			fp_set_mxcsr(model_mxcsr);
			const uint64_t nearest = model_stat(stat, patterns.data(), n).bits;
			EXPECT_EQ(hex64(r.bits), hex64(m.bits)) << stat_names[stat] << " of " << n << " outcomes" << settings;
			EXPECT_EQ(r.boxes, m.boxes) << stat_names[stat] << " of " << n << " outcomes" << settings;
			EXPECT_TRUE(r.unchanged) << stat_names[stat] << " of " << n << " outcomes" << settings;
			differ += m.bits != nearest;
		}
	}
	EXPECT_GT(differ, 0) << "no result changed" << settings;
}

#ifndef TAVRO_TEST_X87_DLL
// The SSE2 builds compute in SSE registers: a host that changes only the
// x87 control word (its rounding, or its precision as Direct3D 9 does)
// gets the results of the default settings.
TEST(HostSettings, OnlyTheX87ControlWordChangedLeavesSse2ResultsAsTheDefaults)
{
	const uint32_t mxcsr = fp_mxcsr();
	const uint16_t base = fp_x87() & ~(X87_ROUND | X87_PRECISION);
	for (uint16_t x87 : {uint16_t(base | X87_ROUND_UP | X87_SINGLE), uint16_t(base | X87_ROUND_ZERO | X87_EXTENDED)})
		expect_the_defaults_under(mxcsr, x87);
}

// A host that changes only MXCSR's rounding gets results under that
// rounding, as the model computes them in the same mode.
TEST(HostSettings, OnlyMxcsrRoundingChangedIsFollowed)
{
	const uint32_t base = fp_mxcsr() & ~MXCSR_ROUND;
	const uint16_t x87 = fp_x87();
	for (uint32_t round : {0x2000u, 0x4000u, 0x6000u})
		expect_the_rounding_followed(base | round, x87, round, 7u);
}
#else
// The x87 DLL computes in the x87 unit, under its control word: a host
// that changes its rounding gets results under that rounding (at 53-bit
// precision, the results the SSE2 DLL gives under the same rounding in
// MXCSR, which the model computes in), whatever MXCSR says.
TEST(HostSettings, X87DllFollowsTheX87Rounding)
{
	const uint32_t mxcsr = fp_mxcsr() & ~MXCSR_ROUND;
	const uint16_t base = static_cast<uint16_t>(FP_WINDOWS_X87 & ~X87_ROUND);
	// The same two-bit code in both registers.
	for (uint32_t round : {0x2000u, 0x4000u, 0x6000u})
		expect_the_rounding_followed(mxcsr, static_cast<uint16_t>(base | (round >> 3)), round, 5u);
}

// MXCSR, rounding or denormals-are-zero, changes nothing on the x87 DLL:
// the whole table and the rounding outcomes give the default results.
TEST(HostSettings, OnlyMxcsrChangedLeavesX87DllResultsAsTheDefaults)
{
	const uint32_t base = fp_mxcsr() & ~(MXCSR_DAZ | MXCSR_FTZ | MXCSR_ROUND);
	for (uint32_t mxcsr : {base | 0x2000u, base | 0x4000u, base | 0x6000u, base | MXCSR_DAZ | MXCSR_FTZ})
		expect_the_defaults_under(mxcsr, FP_WINDOWS_X87);
}

// MIN and MAX only load and compare, and AVERAGE's binary32 sums and
// quotient come out the same at 24, 53 or 64 bits of precision: for them a
// host's x87 precision changes nothing on the x87 DLL either.
TEST(HostSettings, X87PrecisionLeavesTheX87DllsAverageMinAndMaxAsTheDefaults)
{
	const uint32_t mxcsr = fp_mxcsr();
	for (uint16_t x87 : {uint16_t(FP_WINDOWS_X87 & ~X87_PRECISION), uint16_t(FP_WINDOWS_X87 | X87_EXTENDED)}) {
		for (int32_t n : {3, 77, 1000, 5000}) {
			std::vector<uint32_t> patterns = tavro::rounding_patterns(static_cast<size_t>(n), 11u * static_cast<uint32_t>(n));
			std::vector<float> outcomes(patterns.size());
			std::memcpy(outcomes.data(), patterns.data(), outcomes.size() * sizeof(float));
			for (int stat : {TAVRO_AVERAGE, TAVRO_MIN, TAVRO_MAX}) {
				settings_call r = call_with(mxcsr, x87, stat, outcomes.data(), n);
				EXPECT_EQ(hex64(r.bits), hex64(model_stat(stat, patterns.data(), n).bits))
					<< stat_names[stat] << " of " << n << " outcomes, x87 control word " << std::hex << x87;
				EXPECT_TRUE(r.unchanged);
			}
		}
	}
}
#endif

// A host that set its own x87 precision (Direct3D 9 sets 24 bits on its
// threads, some Pascal runtimes 64): STDEV of 1 and 2^-53 + 2^-76, whose
// first sum 1 + 2^-53 + 2^-76 lies just above the midpoint of two binary64
// numbers. Rounded once it is 1 + 2^-52; rounded to 64 bits first it lands
// on that midpoint, which then rounds to even, to 1, and the deviation is
// sqrt(1/2). The SSE2 DLL gives the default whatever the x87 precision; the
// x87 DLL computes at the host's precision.
TEST(HostSettings, X87PrecisionOfTheHost)
{
	const float outcomes[] = {1.0f, std::bit_cast<float>(0x25000001u)};
	ASSERT_EQ(static_cast<double>(outcomes[1]), 0x1p-53 + 0x1p-76);
	const uint64_t once = 0x3FE6A09E667F3BCBull;  // sqrt(1/2 - 2^-52)
	const uint64_t twice = 0x3FE6A09E667F3BCDull; // sqrt(1/2)
	const uint32_t mxcsr = fp_mxcsr();
	struct {
		uint16_t x87;
		uint64_t sse2, x87_dll;
	} const precisions[] = {
		{uint16_t(FP_WINDOWS_X87), once, once},
		{uint16_t(FP_WINDOWS_X87 | X87_EXTENDED), once, twice},
		// At 24 bits the sums are 1 as well, and the root is sqrt(1/2) cut
		// to 24 bits.
		{uint16_t(FP_WINDOWS_X87 & ~X87_PRECISION), once, 0x3FE6A09E60000000ull},
	};
	ASSERT_EQ(hex64(model_stat(TAVRO_STDEV, reinterpret_cast<const uint32_t *>(outcomes), 2).bits), hex64(once));
	for (const auto &p : precisions) {
		settings_call r = call_with(mxcsr, p.x87, TAVRO_STDEV, outcomes, 2);
#ifdef TAVRO_TEST_X87_DLL
		EXPECT_EQ(hex64(r.bits), hex64(p.x87_dll)) << "x87 control word " << std::hex << p.x87;
#else
		EXPECT_EQ(hex64(r.bits), hex64(p.sse2)) << "x87 control word " << std::hex << p.x87;
#endif
		EXPECT_TRUE(r.unchanged);
	}
}

// At 64 bits the x87 DLL still rounds each of STDEV's sums to binary64
// after every addition, not only at the end. 1 and 511 times 2^-54: each
// addition to 1 is exact at 64 bits and rounded back to 1 by binary64, as
// by the default's single rounding, so both sums are 1, the variance
// 2^-9 and the deviation 2^-5 sqrt(2). Sums carried at 64 bits would reach
// 1 + 511 * 2^-54 instead. At 24 bits the additions round to 1 too, and the
// root is cut to 24 bits.
TEST(HostSettings, X87PrecisionStillRoundsEverySum)
{
	std::vector<float> outcomes(512, 0x1p-54f);
	outcomes[0] = 1.0f;
	const uint64_t deviation = 0x3FA6A09E667F3BCDull; // 2^-5 sqrt(2)
	const uint32_t mxcsr = fp_mxcsr();
	struct {
		uint16_t x87;
		uint64_t sse2, x87_dll;
	} const precisions[] = {
		{uint16_t(FP_WINDOWS_X87), deviation, deviation},
		{uint16_t(FP_WINDOWS_X87 | 0x0300), deviation, deviation},
		{uint16_t(FP_WINDOWS_X87 & ~0x0300), deviation, 0x3FA6A09E60000000ull},
	};
	ASSERT_EQ(hex64(model_stat(TAVRO_STDEV, reinterpret_cast<const uint32_t *>(outcomes.data()), 512).bits),
	          hex64(deviation));
	for (const auto &p : precisions) {
		settings_call r = call_with(mxcsr, p.x87, TAVRO_STDEV, outcomes.data(), 512);
#ifdef TAVRO_TEST_X87_DLL
		EXPECT_EQ(hex64(r.bits), hex64(p.x87_dll)) << "x87 control word " << std::hex << p.x87;
#else
		EXPECT_EQ(hex64(r.bits), hex64(p.sse2)) << "x87 control word " << std::hex << p.x87;
#endif
		EXPECT_EQ(r.boxes, 0);
		EXPECT_TRUE(r.unchanged);
	}
}

} // namespace
