// Calls from many threads at once. The library shares nothing between
// calls, so each thread, with its own result location, gets exactly what
// the same call gives alone.
#include <gtest/gtest.h>

#include "harness/run_case.h"
#include "model.h"
#include "test_api.h"
#include "workload.h"

using namespace tavro;

namespace {

TEST(Threads, ManyThreadsGetTheSerialResults)
{
	workload w;
	// A domain error would open a box that none of these threads dismisses.
	for (const workload_call &c : w.calls())
		ASSERT_NE(c.serial, MODEL_DOMAIN_NAN_BITS) << stat_names[c.stat] << " count " << c.count;

	workload_report r = w.run(16, 3000);
	EXPECT_EQ(r.calls, 16L * 3000);
	EXPECT_EQ(r.mismatches, 0) << r.first;
}

} // namespace
