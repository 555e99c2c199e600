// The host's rounding mode is the one the library computes under: with
// each mode set in both x87 and SSE, every result is what the model gives
// under the same mode, and the control settings come back as they were.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/cases.h"
#include "harness/guarded.h"
#include "harness/run_case.h"
#include "hostlib/box_watch.h"
#include "hostlib/fpenv.h"
#include "model.h"
#include "test_api.h"

using namespace tavro;

namespace {

struct mode_call {
	uint64_t bits;
	int boxes;
	fp_controls before, after;
	model_result model;
};

// The library's call and the model's, both under `mode`; the mode is set
// for these two calls alone.
mode_call call_under(fp_round mode, int stat, const float *outcomes, const uint32_t *patterns, int32_t count)
{
	mode_call m;
	box_watch watch;
	if (!fp_set_round(mode)) {
		fp_set_round(FP_NEAREST);
		ADD_FAILURE() << "cannot set rounding " << fp_round_name(mode);
		return m;
	}
	m.before = fp_read();
	m.bits = call_stat(test_api().stat[stat], outcomes, count);
	m.after = fp_read();
	m.model = model_stat(stat, patterns, count);
	fp_set_round(FP_NEAREST);
	m.boxes = (int)watch.finish().size();
	return m;
}

void expect_as_model(const mode_call &m, fp_round mode, const std::string &what)
{
	EXPECT_EQ(hex64(m.bits), hex64(m.model.bits)) << what << ", rounding " << fp_round_name(mode);
	EXPECT_EQ(m.boxes, m.model.boxes) << what << ", rounding " << fp_round_name(mode);
	EXPECT_TRUE(fp_equal(m.before, m.after))
		<< what << ", rounding " << fp_round_name(mode) << ": x87 control word " << std::hex << m.before.x87
		<< " -> " << m.after.x87 << ", MXCSR " << m.before.mxcsr << " -> " << m.after.mxcsr;
}

class RoundingMode : public ::testing::TestWithParam<fp_round> {};

// Under rounding to nearest this also holds the model to the table.
TEST_P(RoundingMode, CaseTableFollowsTheModel)
{
	fp_round mode = GetParam();
	int differ_from_table = 0;
	for (size_t i = 0; i < case_count; i++) {
		const table_case &c = case_table[i];
		guarded_array outcomes(static_cast<size_t>(c.length));
		ASSERT_TRUE(outcomes.ok());
		fill_outcomes(&c, outcomes.data());
		std::vector<uint32_t> patterns((size_t)(c.length > 0 ? c.length : 1));
		std::memcpy(patterns.data(), outcomes.data(), (size_t)c.length * sizeof(float));
		mode_call m = call_under(mode, c.stat, outcomes.data(), patterns.data(), c.count);
		expect_as_model(m, mode, std::string(stat_name(c.stat)) + ": " + c.name);
		if (mode == FP_NEAREST) {
			EXPECT_EQ(hex64(m.bits), hex64(c.expect)) << c.name;
			EXPECT_EQ(m.boxes, c.boxes) << c.name;
		}
		differ_from_table += m.bits != c.expect;
	}
	// The directed modes must change some results, or this test shows nothing.
	if (mode == FP_NEAREST)
		EXPECT_EQ(differ_from_table, 0);
	else
		EXPECT_GT(differ_from_table, 0);
}

// Sums that round at almost every step, and means and deviations that do.
TEST_P(RoundingMode, RandomOutcomesFollowTheModel)
{
	fp_round mode = GetParam();
	uint32_t s = 12345u + (uint32_t)mode;
	for (int32_t n : {2, 3, 10, 77, 1000, 5000}) {
		std::vector<uint32_t> patterns((size_t)n);
		for (uint32_t &b : patterns) {
			s = s * 1664525u + 1013904223u;
			uint32_t exponent = 110u + ((s >> 24) % 30u);
			uint32_t mantissa = s & 0x7FFFFFu;
			s = s * 1664525u + 1013904223u;
			b = (s & 0x80000000u) | (exponent << 23) | mantissa;
		}
		std::vector<float> outcomes((size_t)n);
		std::memcpy(outcomes.data(), patterns.data(), (size_t)n * sizeof(float));
		for (int stat = 0; stat < TAVRO_NSTATS; stat++) {
			mode_call m = call_under(mode, stat, outcomes.data(), patterns.data(), n);
			expect_as_model(m, mode, std::string(stat_names[stat]) + " of " + std::to_string(n) + " random outcomes");
		}
	}
}

std::string mode_name(const ::testing::TestParamInfo<fp_round> &info)
{
	static const char *const names[] = {"Nearest", "TowardZero", "Upward", "Downward"};
	return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Host, RoundingMode,
                         ::testing::Values(FP_NEAREST, FP_TOWARD_ZERO, FP_UPWARD, FP_DOWNWARD), mode_name);

} // namespace
