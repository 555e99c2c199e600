// The x64 contract of every export and of the entry routine, checked with
// the registers and stack a real 64-bit caller would have, and the unwind
// information that lets a fault inside an export reach the host's own
// exception handler.
#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "harness/guarded.h"
#include "harness/probe.h"
#include "harness/run_case.h"
#include "hostlib/box_watch.h"
#include "hostlib/fpenv.h"
#include "hostlib/pe.h"
#include "test_api.h"

using namespace tavro;

namespace {

std::string hex128(const uint64_t q[2])
{
	char buf[40];
	std::snprintf(buf, sizeof buf, "0x%016" PRIX64 "%016" PRIX64, q[1], q[0]);
	return buf;
}

void expect_clean_call(const probe_result &r, const std::string &what)
{
	ASSERT_EQ(r.fault_code, 0u) << what << ": a fault at " << hex64(r.fault_address);
	EXPECT_EQ(r.stack_delta, 0) << what << ": RSP is off by " << r.stack_delta;
	const char *names[] = PROBE_GPR_NAMES;
	const uint64_t want[] = PROBE_GPR_VALUES;
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(hex64(r.gpr[i]), hex64(want[i])) << what << ": " << names[i];
	for (int i = 0; i < 10; i++) {
		const uint64_t pattern[2] = {PROBE_XMM_LO + (uint64_t)i, PROBE_XMM_HI + (uint64_t)i};
		EXPECT_EQ(hex128(r.xmm[i]), hex128(pattern)) << what << ": XMM" << 6 + i;
	}
	EXPECT_EQ(r.fpucw_after, r.fpucw_before) << what << ": x87 control word";
	EXPECT_EQ(r.mxcsr_after & 0xFFC0u, r.mxcsr_before & 0xFFC0u) << what << ": MXCSR control bits";
}

probe_result probe_stat(int stat, double *result, const float *outcomes, int32_t *count)
{
	uintptr_t args[3] = {(uintptr_t)result, (uintptr_t)outcomes, (uintptr_t)count};
	probe_result r;
	tavro_probe_call((const void *)test_api().stat[stat], 3, args, &r);
	return r;
}

TEST(Module, EntryRoutineReturnsOneForEveryReason)
{
	void *entry = entry_point(test_dll());
	ASSERT_NE(entry, nullptr);
	for (uintptr_t reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
		uintptr_t args[3] = {(uintptr_t)test_dll(), reason, 0};
		probe_result r;
		tavro_probe_call(entry, 3, args, &r);
		EXPECT_EQ(r.rax & 0xFFFFFFFFu, 1u) << "reason " << reason;
		expect_clean_call(r, "entry routine, reason " + std::to_string(reason));
	}
}

TEST(X64Call, MaxNumTrialsReturns5000)
{
	probe_result r;
	tavro_probe_call((const void *)test_api().maxnumtrials, 0, nullptr, &r);
	EXPECT_EQ(r.rax & 0xFFFFFFFFu, 5000u);
	expect_clean_call(r, "MAXNUMTRIALS");
}

// Each statistic keeps what a caller relies on, on the plain path, the
// over-limit path and (STDEV of a count of 0) the path through the box.
TEST(X64Call, StatisticsPreserveTheNonvolatileRegisters)
{
	const float outcomes[3] = {1.0f, 2.0f, 4.0f};
	for (int32_t count : {3, 0, -1, 5001}) {
		for (int s = 0; s < TAVRO_NSTATS; s++) {
			box_watch watch;
			double result = 0;
			int32_t n = count;
			probe_result r = probe_stat(s, &result, outcomes, &n);
			std::string what = std::string(stat_names[s]) + " with count " + std::to_string(count);
			expect_clean_call(r, what);
			EXPECT_EQ(watch.finish().size(), s == TAVRO_STDEV && count == 0 ? 1u : 0u) << what;
		}
	}
}

// A host's own floating-point settings are neither needed nor disturbed.
TEST(X64Call, LeavesAHostsControlSettingsAlone)
{
	const float outcomes[2] = {1.0f, 3.0f};
	int32_t n = 2;
	double result = 0;
	probe_result r;
	const uint16_t host_cw = fp_as_host_rounding_toward_zero([&] { r = probe_stat(TAVRO_STDEV, &result, outcomes, &n); });
	expect_clean_call(r, "STDEV under a host's rounding mode");
	EXPECT_EQ(r.mxcsr_before & MXCSR_ROUND, MXCSR_ROUND_ZERO);
	EXPECT_EQ(r.fpucw_before, host_cw);
}

// Every function of the DLL has an entry in its exception directory
// (.pdata): without one the system's unwinder takes a function for a leaf
// and loses its way in any frame that pushed a register or moved RSP.
TEST(Unwind, EveryExportHasAFunctionEntry)
{
	for (int i = 0; i < 1 + TAVRO_NSTATS; i++) {
		DWORD64 base = 0;
		auto address = (DWORD64)(uintptr_t)GetProcAddress(test_dll(), export_names[i]);
		RUNTIME_FUNCTION *entry = RtlLookupFunctionEntry(address, &base, nullptr);
		ASSERT_NE(entry, nullptr) << export_names[i] << " has no unwind information";
		EXPECT_EQ(base, (DWORD64)(uintptr_t)test_dll());
		EXPECT_EQ(base + entry->BeginAddress, address) << export_names[i];
	}
}

// A host that passes outcomes it cannot read, with a count within the
// limit: the access violation is raised inside the export, the system
// unwinds through the DLL's frames to the host's handler (the probe's, a
// frame-based handler as __try/__except compiles to), and the host carries
// on: the next call on the same thread keeps the convention. The fault
// comes at the first outcome (an unreadable page) or in the middle of the
// loop (two readable outcomes, then the unreadable page).
TEST(Unwind, AFaultInsideAnExportReachesTheHostsHandler)
{
	const float *unreadable = static_cast<const float *>(unreadable_page());
	ASSERT_NE(unreadable, nullptr);
	guarded_array two(2);
	ASSERT_TRUE(two.ok());
	two.data()[0] = 1.0f;
	two.data()[1] = 2.0f;
	auto base = (uintptr_t)test_dll();
	auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
	auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS64 *>(base + dos->e_lfanew);
	uintptr_t end = base + nt->OptionalHeader.SizeOfImage;
	const struct {
		const float *outcomes;
		int32_t count;
		const char *what;
	} faults[] = {
		{unreadable, 1, "an unreadable outcome"},
		{two.data(), 3, "2 outcomes before an unreadable page, count 3"},
		{two.data(), 5000, "2 outcomes before an unreadable page, count 5000"},
	};
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		for (const auto &f : faults) {
			std::string what = std::string(stat_names[s]) + " with " + f.what;
			double result = 0;
			int32_t n = f.count;
			probe_result r = probe_stat(s, &result, f.outcomes, &n);
			EXPECT_EQ(r.fault_code, (uint32_t)EXCEPTION_ACCESS_VIOLATION) << what;
			EXPECT_TRUE(r.fault_address >= base && r.fault_address < end)
				<< what << ": the fault at " << hex64(r.fault_address) << " is not inside tavro32.dll";
			EXPECT_TRUE(r.fault_unwound) << what << ": from the fault at " << hex64(r.fault_address)
			                             << " Windows' unwinder does not give back the host's frame and registers";

			const float outcomes[2] = {1.0f, 3.0f};
			int32_t count = 2;
			probe_result after = probe_stat(s, &result, outcomes, &count);
			expect_clean_call(after, what + ", the call after the fault");
		}
	}
}

} // namespace
