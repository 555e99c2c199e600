// The case table against the library, and the limit check's paths that
// the table cannot hold: outcome pointers that must never be read.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "harness/cases.h"
#include "harness/guarded.h"
#include "harness/run_case.h"
#include "hostlib/box_watch.h"
#include "model.h"
#include "test_api.h"

using namespace tavro;

namespace {

class CaseTable : public ::testing::TestWithParam<size_t> {};

TEST_P(CaseTable, LeavesTheExpectedBitsAndBoxes)
{
	const table_case &c = case_table[GetParam()];
	std::vector<seen_box> boxes;
	// The result sits between two canaries: nothing but its 8 bytes is written.
	uint64_t slots[3] = {TAVRO_UNWRITTEN, TAVRO_UNWRITTEN, TAVRO_UNWRITTEN};
	double *result = reinterpret_cast<double *>(&slots[1]);
	int32_t count = c.count;
	{
		guarded_array outcomes(static_cast<size_t>(c.length));
		ASSERT_TRUE(outcomes.ok());
		fill_outcomes(&c, outcomes.data());
		box_watch watch;
		test_api().stat[c.stat](result, outcomes.data(), &count);
		boxes = watch.finish();
	}

	EXPECT_EQ(hex64(slots[1]), hex64(c.expect)) << stat_name(c.stat) << ": " << c.name;
	EXPECT_EQ(slots[0], TAVRO_UNWRITTEN);
	EXPECT_EQ(slots[2], TAVRO_UNWRITTEN);
	EXPECT_EQ(count, c.count);
	ASSERT_EQ(boxes.size(), (size_t)c.boxes) << c.name;
	for (const seen_box &box : boxes) {
		EXPECT_EQ(box.text, "sqrt: DOMAIN error");
		EXPECT_EQ(box.caption, expected_caption());
	}
}

std::string case_test_name(const ::testing::TestParamInfo<size_t> &info)
{
	const table_case &c = case_table[info.param];
	std::string name = std::to_string(info.param) + "_" + stat_name(c.stat) + "_";
	for (const char *p = c.name; *p; p++)
		name += std::isalnum((unsigned char)*p) ? *p : '_';
	return name;
}

INSTANTIATE_TEST_SUITE_P(All, CaseTable, ::testing::Range<size_t>(0, case_count), case_test_name);

// The fixture the table relies on: the byte after a guarded array faults.
TEST(GuardedArray, TheElementPastTheEndIsUnreadable)
{
	for (size_t n : {0u, 1u, 10u, 1024u, 5000u}) {
		guarded_array array(n);
		ASSERT_TRUE(array.ok());
		volatile const float *past = array.data() + n;
#ifdef _WIN32
		EXPECT_TRUE(IsBadReadPtr((const void *)past, 1)) << n << " elements";
		if (n) {
			EXPECT_FALSE(IsBadReadPtr((const void *)(past - 1), sizeof(float))) << n << " elements";
		}
#else
		EXPECT_DEATH((void)*past, "") << n << " elements";
		if (n) {
			EXPECT_EQ(past[-1], 0.0f);
		}
#endif
	}
}

TEST(TrialLimit, MaxNumTrialsIs5000)
{
	EXPECT_EQ(test_api().maxnumtrials(), 5000);
}

class OverLimit : public ::testing::TestWithParam<int> {};

// Above the limit no outcome is read: a null pointer or an unreadable page
// still gives OVERLIMIT_RESULT, and no box.
TEST_P(OverLimit, NeverReadsTheOutcomes)
{
	tavro32_stat_fn fn = test_api().stat[GetParam()];
	const float *unreadable = static_cast<const float *>(unreadable_page());
	ASSERT_NE(unreadable, nullptr);
	for (int32_t count : {5001, 5002, 65536, INT_MAX}) {
		for (const float *outcomes : {static_cast<const float *>(nullptr), unreadable}) {
			box_watch watch;
			EXPECT_EQ(hex64(call_stat(fn, outcomes, count)), hex64(MODEL_OVERLIMIT_BITS))
				<< "count " << count << (outcomes ? ", unreadable outcomes" : ", null outcomes");
			EXPECT_EQ(watch.finish().size(), 0u);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(EachStatistic, OverLimit, ::testing::Range(0, TAVRO_NSTATS),
                         [](const ::testing::TestParamInfo<int> &info) {
	                         return std::string(stat_names[info.param]);
                         });

// A count of exactly 5000 is computed: the whole array, up to its last
// element, is read (a value past the guarded end would fault).
TEST(TrialLimit, FiveThousandIsWithinTheLimit)
{
	guarded_array outcomes(5000);
	ASSERT_TRUE(outcomes.ok());
	std::fill_n(outcomes.data(), 5000, 1.0f);
	outcomes.data()[4999] = 9.0f;
	EXPECT_EQ(hex64(call_stat(test_api().stat[TAVRO_MAX], outcomes.data(), 5000)), hex64(0x4022000000000000ull));
}

} // namespace
