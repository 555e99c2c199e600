// The stdcall contract of every export and of the entry routine, checked
// with the registers and stack a real 32-bit caller would have.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "harness/probe.h"
#include "harness/run_case.h"
#include "hostlib/box_watch.h"
#include "hostlib/fpenv.h"
#include "hostlib/pe.h"
#include "test_api.h"

using namespace tavro;

namespace {

void expect_clean_call(const probe_result &r, int32_t stack_delta, const char *what)
{
	EXPECT_EQ(r.stack_delta, stack_delta) << what << ": the stack is off by " << r.stack_delta - stack_delta;
	EXPECT_EQ(r.ebx, PROBE_EBX) << what << ": EBX";
	EXPECT_EQ(r.esi, PROBE_ESI) << what << ": ESI";
	EXPECT_EQ(r.edi, PROBE_EDI) << what << ": EDI";
	EXPECT_EQ(r.ebp, PROBE_EBP) << what << ": EBP";
	EXPECT_EQ(r.fpucw_after, r.fpucw_before) << what << ": x87 control word";
	EXPECT_EQ(r.mxcsr_after & 0xFFC0u, r.mxcsr_before & 0xFFC0u) << what << ": MXCSR control bits";
}

TEST(Module, EntryRoutineReturnsOneForEveryReason)
{
	void *entry = entry_point(test_dll());
	ASSERT_NE(entry, nullptr);
	for (uint32_t reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
		uint32_t args[3] = {(uint32_t)(uintptr_t)test_dll(), reason, 0};
		probe_result r;
		tavro_probe_call(entry, 3, args, &r);
		EXPECT_EQ(r.eax, 1u) << "reason " << reason;
		expect_clean_call(r, 0, "entry routine");
	}
}

TEST(Stdcall, MaxNumTrialsPopsNothingAndReturns5000)
{
	probe_result r;
	tavro_probe_call((const void *)test_api().maxnumtrials, 0, nullptr, &r);
	EXPECT_EQ(r.eax, 5000u);
	expect_clean_call(r, 0, "MAXNUMTRIALS");
}

// Each statistic pops its 12 bytes and preserves what a caller relies on,
// on the plain path, the over-limit path and (STDEV of a count of 0) the
// path through the error box.
TEST(Stdcall, StatisticsPopTwelveBytesAndPreserveRegisters)
{
	const float outcomes[3] = {1.0f, 2.0f, 4.0f};
	for (int32_t count : {3, 0, -1, 5001}) {
		for (int s = 0; s < TAVRO_NSTATS; s++) {
			box_watch watch;
			double result = 0;
			int32_t n = count;
			uint32_t args[3] = {(uint32_t)(uintptr_t)&result, (uint32_t)(uintptr_t)outcomes, (uint32_t)(uintptr_t)&n};
			probe_result r;
			tavro_probe_call((const void *)test_api().stat[s], 3, args, &r);
			std::string what = std::string(stat_names[s]) + " with count " + std::to_string(count);
			expect_clean_call(r, 0, what.c_str());
			EXPECT_EQ(watch.finish().size(), s == TAVRO_STDEV && count == 0 ? 1u : 0u) << what;
		}
	}
}

// A host's own floating-point settings are neither needed nor disturbed.
TEST(Stdcall, LeavesAHostsControlSettingsAlone)
{
	const float outcomes[2] = {1.0f, 3.0f};
	int32_t n = 2;
	double result = 0;
	uint32_t args[3] = {(uint32_t)(uintptr_t)&result, (uint32_t)(uintptr_t)outcomes, (uint32_t)(uintptr_t)&n};
	probe_result r;
	const uint16_t host_cw = fp_as_host_rounding_toward_zero(
		[&] { tavro_probe_call((const void *)test_api().stat[TAVRO_STDEV], 3, args, &r); });
	expect_clean_call(r, 0, "STDEV under a host's rounding mode");
	EXPECT_EQ(r.mxcsr_before & MXCSR_ROUND, MXCSR_ROUND_ZERO);
	EXPECT_EQ(r.fpucw_before, host_cw);
}

} // namespace
