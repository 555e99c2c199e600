// The x87 DLL gives the SSE2 DLL's results bit for bit, and the same
// error boxes, under the control word Windows gives every thread (0x027F)
// in each of the four rounding modes: on the case table, on the fuzzer's
// seeds and on random inputs full of NaNs, infinities, subnormals and
// sums that round at every step. The SSE2 DLL is the one built beside
// this program as reference-sse2\tavro32_sse2.dll. Thousands of calls end
// in a domain error here, so both DLLs' MessageBoxA is a stand-in that
// records the box and returns at once; the real boxes are the other
// suites' business.
#include <windows.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz_seeds.h"
#include "harness/cases.h"
#include "harness/import_patch.h"
#include "harness/run_case.h"
#include "harness/seeded.h"
#include "hostlib/fpenv.h"
#include "hostlib/pe.h"
#include "model.h"
#include "test_api.h"

using namespace tavro;

namespace {

struct recorded_boxes {
	size_t count = 0;
	std::string last_text;
	UINT last_style = 0;
} boxes;

int WINAPI record_box(HWND, LPCSTR text, LPCSTR, UINT style)
{
	boxes.count++;
	boxes.last_text = text;
	boxes.last_style = style;
	return IDOK;
}

void record_boxes_of(const library_api &api)
{
	if (!patch_import(api.module, "USER32.dll", "MessageBoxA", (void *)record_box))
		std::abort();
}

const library_api &x87_dll()
{
	static bool patched = (record_boxes_of(test_api()), true);
	(void)patched;
	return test_api();
}

const library_api &reference()
{
	static library_api api;
	static bool loaded;
	if (!loaded) {
		std::optional<std::string> dir = exe_dir();
		if (!dir)
			std::abort();
		const result<library_api> opened = open_library(*dir + "reference-sse2\\tavro32_sse2.dll");
		if (!opened) {
			std::fprintf(stderr, "%s\n", opened.error().c_str());
			std::abort();
		}
		api = *opened;
		record_boxes_of(api);
		loaded = true;
	}
	return api;
}

struct outcome_set {
	std::string name;
	int32_t count;
	std::vector<uint32_t> bits; // at least one element: MIN and MAX read one
};

struct compared {
	uint64_t bits = 0;
	size_t boxes = 0;
	std::string text;
	UINT style = 0;
};

compared call(const library_api &api, int stat, const outcome_set &set, enum fp_round mode)
{
	std::vector<float> outcomes(set.bits.size());
	std::memcpy(outcomes.data(), set.bits.data(), outcomes.size() * sizeof(float));
	compared c;
	boxes = {};
	EXPECT_TRUE(fp_set_round(mode));
	c.bits = call_stat(api.stat[stat], outcomes.data(), set.count);
	fp_set_round(FP_NEAREST);
	c.boxes = boxes.count;
	c.text = boxes.last_text;
	c.style = boxes.last_style;
	return c;
}

size_t boxes_seen;

// Both DLLs, every statistic, the given modes; returns the calls that differ.
int compare(const outcome_set &set, std::initializer_list<fp_round> modes)
{
	int differ = 0;
	for (fp_round mode : modes) {
		for (int stat = 0; stat < TAVRO_NSTATS; stat++) {
			const compared x87 = call(x87_dll(), stat, set, mode);
			const compared sse2 = call(reference(), stat, set, mode);
			EXPECT_EQ(hex64(x87.bits), hex64(sse2.bits))
				<< stat_names[stat] << " of " << set.name << " (count " << set.count << "), rounding "
				<< fp_round_name(mode) << ": the SSE2 DLL's result first";
			EXPECT_EQ(x87.boxes, sse2.boxes) << stat_names[stat] << " of " << set.name;
			EXPECT_EQ(x87.text, sse2.text) << stat_names[stat] << " of " << set.name;
			EXPECT_EQ(x87.style, sse2.style) << stat_names[stat] << " of " << set.name;
			differ += x87.bits != sse2.bits || x87.boxes != sse2.boxes;
			boxes_seen += x87.boxes;
		}
	}
	return differ;
}

const std::initializer_list<fp_round> every_mode = {FP_NEAREST, FP_TOWARD_ZERO, FP_UPWARD, FP_DOWNWARD};

// What the fuzzer reads from an input: the mode, the count, the outcomes
// repeated as often as a count within the limit needs.
outcome_set from_seed(const fuzz_seed &seed, fp_round *mode)
{
	outcome_set set;
	set.name = std::string("seed ") + seed.name;
	*mode = static_cast<fp_round>(seed.size ? seed.bytes[0] & 3 : 0);
	uint32_t count = 0;
	for (size_t i = 0; i < 4; i++)
		count |= static_cast<uint32_t>(1 + i < seed.size ? seed.bytes[1 + i] : 0) << (8 * i);
	set.count = static_cast<int32_t>(count);
	std::vector<uint32_t> given;
	for (size_t at = 5; at + 4 <= seed.size; at += 4) {
		uint32_t b;
		std::memcpy(&b, seed.bytes + at, 4);
		given.push_back(b);
	}
	const int32_t read = set.count < 1 ? 1 : set.count > TAVRO32_MAXNUMTRIALS ? 1 : set.count;
	for (int32_t i = 0; i < read; i++)
		set.bits.push_back(given.empty() ? 0u : given[static_cast<size_t>(i) % given.size()]);
	return set;
}

TEST(SameAsSse2Dll, ReferenceIsAnotherModule)
{
	ASSERT_NE(x87_dll().module, reference().module);
	EXPECT_NE(x87_dll().stat[0], reference().stat[0]);
}

// The stand-in sees the boxes of both: a domain error in each DLL.
TEST(SameAsSse2Dll, BoxesAreRecorded)
{
	const outcome_set one{"1", 1, {0x3F800000u}};
	for (const library_api *api : {&x87_dll(), &reference()}) {
		const compared c = call(*api, TAVRO_STDEV, one, FP_NEAREST);
		EXPECT_EQ(hex64(c.bits), hex64(MODEL_DOMAIN_NAN_BITS));
		EXPECT_EQ(c.boxes, 1u);
		EXPECT_EQ(c.text, "sqrt: DOMAIN error");
	}
}

TEST(SameAsSse2Dll, CaseTableInEveryRoundingMode)
{
	for (size_t i = 0; i < case_count; i++) {
		const table_case &c = case_table[i];
		outcome_set set{c.name, c.count, {}};
		std::vector<float> outcomes(static_cast<size_t>(c.length > 0 ? c.length : 1));
		fill_outcomes(&c, outcomes.data());
		set.bits.resize(outcomes.size());
		std::memcpy(set.bits.data(), outcomes.data(), outcomes.size() * sizeof(float));
		compare(set, every_mode);
	}
}

TEST(SameAsSse2Dll, FuzzSeedsInEveryRoundingMode)
{
	ASSERT_GT(fuzz_seed_count, 0u);
	for (size_t i = 0; i < fuzz_seed_count; i++) {
		fp_round own;
		outcome_set set = from_seed(fuzz_seeds[i], &own);
		compare(set, every_mode);
	}
}

// Outcomes drawn to hit every path: sums that round at each step, NaNs of
// both signs, quiet and signalling, with payloads large and small (on x87
// two NaNs meeting would keep the larger significand), infinities of both
// signs, subnormals and zeros.
uint32_t draw(tavro::seeded &random)
{
	switch (random.below(16)) {
	case 0: case 1: case 2: case 3: return std::bit_cast<uint32_t>(tavro::special(random));
	case 4: return random.pattern(250, 5);   // near the top
	default: return random.pattern(110, 30); // rounds at every step
	}
}

TEST(SameAsSse2Dll, RandomInputsInEveryRoundingMode)
{
	tavro::seeded random(20261218u);
	int nan_meetings = 0;
	for (int i = 0; i < 3000; i++) {
		outcome_set set;
		const uint32_t seed = random.bits32();
		// Mostly short arrays, some long; specials in about half of them.
		set.count = (seed >> 8) % 4 == 0 ? static_cast<int32_t>((seed >> 12) % 5001) : static_cast<int32_t>((seed >> 12) % 12);
		const bool specials = (seed & 1u) != 0;
		set.name = "random input " + std::to_string(i);
		for (int32_t k = 0; k < (set.count < 1 ? 1 : set.count); k++) {
			uint32_t b = draw(random);
			if (!specials)
				b = (b & 0x807FFFFFu) | ((110u + (b >> 23) % 30u) << 23);
			set.bits.push_back(b);
		}
		int nans = 0;
		for (int32_t k = 0; k < set.count; k++)
			nans += (set.bits[static_cast<size_t>(k)] & 0x7FFFFFFFu) > 0x7F800000u;
		nan_meetings += nans >= 2;
		compare(set, every_mode);
	}
	// Without inputs where NaNs meet, the NaN rule went untested; without
	// domain errors, the boxes.
	EXPECT_GT(nan_meetings, 20);
	EXPECT_GT(boxes_seen, 100u);
}

// Two NaNs meeting, spelled out: the later one has the larger significand,
// which the x87 unit alone would keep.
TEST(SameAsSse2Dll, TheRunningSumsNanSurvivesAMeeting)
{
	const outcome_set sets[] = {
		{"1, NaN 0x7FC00001, NaN 0x7FFFFFFF", 3, {0x3F800000u, 0x7FC00001u, 0x7FFFFFFFu}},
		{"NaN 0xFFC00000, NaN 0x7FC12345", 2, {0xFFC00000u, 0x7FC12345u}},
		{"signalling NaN 0x7F800001, quiet NaN 0x7FFFFFFF", 2, {0x7F800001u, 0x7FFFFFFFu}},
		{"+inf, -inf, NaN 0x7FFFFFFF", 3, {0x7F800000u, 0xFF800000u, 0x7FFFFFFFu}},
	};
	for (const outcome_set &set : sets)
		EXPECT_EQ(compare(set, every_mode), 0);
	// And the bits themselves, where the rule decides: the first NaN, quieted.
	const float first_then_larger[] = {std::bit_cast<float>(0x7FA00001u), std::bit_cast<float>(0x7FFFFFFFu)};
	EXPECT_EQ(hex64(call_stat(x87_dll().stat[TAVRO_AVERAGE], first_then_larger, 2)), hex64(0x7FFC000020000000ull));
}

} // namespace
