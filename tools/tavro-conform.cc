// tavro-conform: checks that a DLL keeps the tavro32 contract. Each build
// checks DLLs of its own architecture: the 32-bit one stdcall exports, the
// 64-bit one x64 exports (conform_i686.cc, conform_x86_64.cc).
//
// Points at any tavro32.dll, reads its export directory from the file,
// loads it and calls every export the way a Windows host does, through a
// probe that sees the stack, the callee-saved registers and the
// floating-point control settings, and catches faults. It runs the same
// case table as the unit tests, reads and dismisses every error box itself,
// prints one line per group of checks and ends with "N passed, N failed".
#include <windows.h>

#include <xmmintrin.h>

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "box_watch.h"
#include "cases.h"
#include "conform_against.h"
#include "conform_convention.h"
#include "dll_file.h"
#include "guarded.h"
#include "pe.h"
#include "probe.h"
#include "run_case.h"
#include "tavro_api.h"
#include "tavro_hex.h"
#include "tavro32_version.h"

namespace conform {

std::string format(const char *fmt, ...)
{
	char buf[1024];
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(buf, sizeof buf, fmt, ap);
	va_end(ap);
	return buf;
}

} // namespace conform

namespace {

using conform::format;

const char *const box_text = "sqrt: DOMAIN error";
DWORD call_timeout_ms = 30000;

using tavro::hex32;
using tavro::hex64;

// "expected 0x..., got 0x...": how every failure that compares bits ends.
std::string expected_got(const std::string &expected, const std::string &got)
{
	return "expected " + expected + ", got " + got;
}

// One group of checks: its failures are printed under its line.
struct group {
	std::string title;
	int passed = 0;
	std::vector<std::string> failures;

	explicit group(std::string t) : title(std::move(t)) {}
	bool check(bool ok, const std::string &failure)
	{
		if (ok)
			passed++;
		else
			failures.push_back(failure);
		return ok;
	}
};

int total_passed, total_failed;

void report(const group &g)
{
	std::printf("%-44s %d passed, %d failed\n", (g.title + ":").c_str(), g.passed, (int)g.failures.size());
	for (const std::string &f : g.failures)
		std::printf("    FAIL %s\n", f.c_str());
	std::fflush(stdout);
	total_passed += g.passed;
	total_failed += (int)g.failures.size();
}

int finish()
{
	std::printf("%d passed, %d failed\n", total_passed, total_failed);
	std::fflush(stdout);
	return total_failed ? 1 : 0;
}

// A call that does not come back (a box nobody can dismiss, an endless
// loop) would hang the checker: after call_timeout_ms it reports that call
// as a failure and ends the run.
CRITICAL_SECTION watchdog_lock;
bool in_call;
DWORD call_started;
std::string call_name;

DWORD WINAPI watchdog(void *)
{
	for (;;) {
		Sleep(500);
		EnterCriticalSection(&watchdog_lock);
		if (in_call && GetTickCount() - call_started > call_timeout_ms) {
			std::printf("    FAIL %s: the call did not return within %lu seconds\n", call_name.c_str(),
			            (unsigned long)(call_timeout_ms / 1000));
			total_failed++;
			finish();
			ExitProcess(1);
		}
		LeaveCriticalSection(&watchdog_lock);
	}
}

void call_begins(const std::string &what)
{
	EnterCriticalSection(&watchdog_lock);
	call_name = what;
	call_started = GetTickCount();
	in_call = true;
	LeaveCriticalSection(&watchdog_lock);
}

void call_ends()
{
	EnterCriticalSection(&watchdog_lock);
	in_call = false;
	LeaveCriticalSection(&watchdog_lock);
}

// What one call of a statistic left behind.
struct stat_call {
	probe_result probe = {};
	uint64_t slots[3] = {TAVRO_UNWRITTEN, TAVRO_UNWRITTEN, TAVRO_UNWRITTEN}; // the result between canaries
	int32_t count = 0;
	std::vector<seen_box> boxes;
	bool boxes_gone = true; // every box was closed by the time the call returned

	uint64_t result() const { return slots[1]; }
};

// Calls fn under the probe, with the checker's floating-point settings put
// back afterwards whatever the callee did to them. Unless told that a watch
// of the caller's is already reading them, the call's error boxes are read
// and dismissed by a watch of its own.
void probe(const void *fn, uintptr_t nargs, const uintptr_t *args, probe_result *r, std::vector<seen_box> *boxes,
           const std::string &what, bool watch_boxes = true)
{
	unsigned short cw;
	__asm__ volatile("fnstcw %0" : "=m"(cw));
	unsigned int csr = _mm_getcsr();
	call_begins(what);
	{
		std::optional<box_watch> watch;
		if (watch_boxes)
			watch.emplace();
		tavro_probe_call(fn, nargs, args, r);
		if (boxes && watch)
			*boxes = watch->finish();
	}
	call_ends();
	if (r->fault_code)
		__asm__ volatile("fninit");
	__asm__ volatile("fldcw %0" : : "m"(cw));
	_mm_setcsr(csr);
}

stat_call call_stat_probed(const void *fn, const float *outcomes, int32_t count, const std::string &what)
{
	stat_call c;
	c.count = count;
	uintptr_t args[3] = {(uintptr_t)&c.slots[1], (uintptr_t)outcomes, (uintptr_t)&c.count};
	probe(fn, 3, args, &c.probe, &c.boxes, what);
	for (const seen_box &b : c.boxes)
		if (IsWindow((HWND)b.window))
			c.boxes_gone = false;
	return c;
}

std::string fault_text(const probe_result &r)
{
	return format("a fault (exception 0x%08" PRIX32 " at %s)", r.fault_code, conform::hex_address(r.fault_address).c_str());
}

// The contract every call keeps: the stack as the convention leaves it, the
// callee-saved registers back, the control settings untouched.
void check_contract(group &g, const probe_result &r, const std::string &what)
{
	if (!g.check(r.fault_code == 0, what + ": " + fault_text(r)))
		return;
	std::vector<std::string> wrong = conform::convention_problems(r);
	if (r.fpucw_after != r.fpucw_before)
		wrong.push_back("x87 control word changed, " + expected_got(format("0x%04X", r.fpucw_before), format("0x%04X", r.fpucw_after)));
	if ((r.mxcsr_after & 0xFFC0u) != (r.mxcsr_before & 0xFFC0u))
		wrong.push_back("MXCSR control bits changed, " +
		                expected_got(hex32(r.mxcsr_before & 0xFFC0u), hex32(r.mxcsr_after & 0xFFC0u)));
	std::string all;
	for (const std::string &w : wrong)
		all += (all.empty() ? "" : "; ") + w;
	g.check(wrong.empty(), what + ": " + all);
}

// The export directory as the file records it.
bool check_file_exports(const char *path, pe_exports &e)
{
	group g("export directory in the file");
	std::vector<uint8_t> image;
	std::string error;
	bool readable = load_image_file(path, image, error) && read_exports(image.data(), e, error);
	g.check(readable, std::string(path) + ": " + error);
	if (readable) {
		g.check(e.module_name == "tavro32.dll", "module name: expected \"tavro32.dll\", got \"" + e.module_name + "\"");
		g.check(e.ordinal_base == 1, "ordinal base: " + expected_got(hex32(1), hex32(e.ordinal_base)));
		g.check(e.function_count == 5, "functions in the address table: " + expected_got(hex32(5), hex32(e.function_count)));
		for (uint32_t ordinal = 1; ordinal <= 1 + TAVRO_NSTATS; ordinal++) {
			const char *name = tavro_export_names[ordinal - 1];
			const pe_export *found = nullptr;
			for (const pe_export &x : e.named)
				if (x.name == name)
					found = &x;
			if (!g.check(found != nullptr, std::string(name) + ": not in the name table"))
				continue;
			g.check(found->ordinal == ordinal && found->rva != 0,
			        std::string(name) + ": ordinal " + expected_got(hex32(ordinal), hex32(found->ordinal)) +
			                (found->rva ? "" : ", and no address"));
		}
		for (const pe_export &x : e.named) {
			bool ours = false;
			for (const char *name : tavro_export_names)
				ours = ours || x.name == name;
			g.check(ours, "an export that should not be there: \"" + x.name + "\", ordinal " + std::to_string(x.ordinal));
		}
		bool sorted = true;
		for (size_t i = 1; i < e.named.size(); i++)
			sorted = sorted && std::strcmp(e.named[i - 1].name.c_str(), e.named[i].name.c_str()) < 0;
		std::string order;
		for (const pe_export &x : e.named)
			order += (order.empty() ? "" : " ") + x.name;
		g.check(sorted, "the name table is not sorted: " + order);
	}
	report(g);
	return readable;
}

// Each export found by name and by ordinal, at the file's address.
bool check_lookup(const char *path, const pe_exports *file, HMODULE &module, const void *fn[1 + TAVRO_NSTATS])
{
	group g("lookup by name and by ordinal");
	module = LoadLibraryA(path);
	bool loaded = g.check(module != nullptr, format("LoadLibraryA(\"%s\") failed with Windows error %lu", path, GetLastError()));
	bool all = loaded;
	for (int i = 0; loaded && i < 1 + TAVRO_NSTATS; i++) {
		const char *name = tavro_export_names[i];
		uint32_t ordinal = (uint32_t)i + 1;
		void *by_name = (void *)GetProcAddress(module, name);
		void *by_ordinal = (void *)GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
		fn[i] = by_name;
		uintptr_t want = 0;
		if (file)
			for (const pe_export &x : file->named)
				if (x.name == name)
					want = (uintptr_t)module + x.rva;
		std::string what = format("%s (ordinal %u): ", name, ordinal);
		if (!g.check(by_name != nullptr, what + "not found by name")) {
			all = false;
			continue;
		}
		g.check(by_ordinal == by_name, what + "by ordinal " +
		                                   expected_got(conform::hex_address((uintptr_t)by_name), conform::hex_address((uintptr_t)by_ordinal)));
		if (want)
			g.check((uintptr_t)by_name == want,
			        what + "not where the file says, " + expected_got(conform::hex_address(want), conform::hex_address((uintptr_t)by_name)));
	}
	report(g);
	return all;
}

void check_calling_convention(const void *const fn[1 + TAVRO_NSTATS])
{
	group g(conform::convention_title);
	{
		probe_result r;
		probe(fn[0], 0, nullptr, &r, nullptr, "MAXNUMTRIALS");
		check_contract(g, r, "MAXNUMTRIALS");
		if (r.fault_code == 0)
			g.check(conform::returned(r) == TAVRO32_MAXNUMTRIALS,
			        "MAXNUMTRIALS: returns " + expected_got(hex32(TAVRO32_MAXNUMTRIALS), hex32(conform::returned(r))));
	}
	// The plain path, no outcome, and over the limit; none shows a box.
	const float outcomes[3] = {1.0f, 2.0f, 4.0f};
	for (int32_t count : {3, -1, 5001}) {
		for (int s = 0; s < TAVRO_NSTATS; s++) {
			std::string what = format("%s with count %d", tavro_export_names[1 + s], (int)count);
			stat_call c = call_stat_probed(fn[1 + s], outcomes, count, what);
			check_contract(g, c.probe, what);
		}
	}
	// A host that rounds toward zero, with 24-bit x87 precision: the settings
	// are the host's, and they are left as they were.
	unsigned short cw, host_cw;
	unsigned int csr = _mm_getcsr();
	__asm__ volatile("fnstcw %0" : "=m"(cw));
	host_cw = (unsigned short)((cw & ~0x0F00u) | 0x0C00u);
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		std::string what = std::string(tavro_export_names[1 + s]) + " under a host's own rounding mode";
		__asm__ volatile("fldcw %0" : : "m"(host_cw));
		_mm_setcsr((csr & ~0x6000u) | 0x6000u);
		stat_call c = call_stat_probed(fn[1 + s], outcomes, 3, what);
		__asm__ volatile("fldcw %0" : : "m"(cw));
		_mm_setcsr(csr);
		check_contract(g, c.probe, what);
	}
	report(g);
}

// The boxes one call showed, against the number it should have shown.
std::string box_problem(const stat_call &c, int expected)
{
	if ((int)c.boxes.size() != expected)
		return format("%d error boxes, expected %d", (int)c.boxes.size(), expected);
	std::string want_caption = expected_caption();
	for (const seen_box &b : c.boxes) {
		if (b.text != box_text)
			return "box text \"" + b.text + "\", expected \"" + box_text + "\"";
		if (b.caption != want_caption)
			return "box caption \"" + b.caption + "\", expected \"" + want_caption + "\"";
	}
	if (!c.boxes_gone)
		return "a box was still open after the call returned";
	return "";
}

std::string case_label(const tavro_case &c)
{
	return format("case \"%s\" (%s, count %d)", c.name, tavro_stat_name(c.stat), (int)c.count);
}

void check_cases(const void *const fn[1 + TAVRO_NSTATS], std::vector<stat_call> &calls)
{
	group g("case table, arrays ending at a guard page");
	for (size_t i = 0; i < tavro_case_count; i++) {
		const tavro_case &c = tavro_cases[i];
		std::string label = case_label(c);
		guarded mem;
		if (guarded_alloc(&mem, (size_t)c.length) != 0) {
			g.check(false, label + ": cannot set up the guarded array");
			calls.emplace_back();
			continue;
		}
		tavro_case_outcomes(&c, mem.outcomes);
		calls.push_back(call_stat_probed(fn[1 + c.stat], mem.outcomes, c.count, label));
		guarded_free(&mem);
		const stat_call &r = calls.back();
		std::string bits = expected_got(hex64(c.expect), hex64(r.result()));
		if (r.probe.fault_code)
			g.check(false, label + ": " + fault_text(r.probe) + " (reading past the array?), " + bits);
		else if (r.slots[0] != TAVRO_UNWRITTEN || r.slots[2] != TAVRO_UNWRITTEN)
			g.check(false, label + ": wrote beside the result location, " +
			                       expected_got(hex64(TAVRO_UNWRITTEN) + " on both sides", hex64(r.slots[0]) + " and " + hex64(r.slots[2])));
		else if (r.count != c.count)
			g.check(false, label + ": changed the count, " + expected_got(hex32((uint32_t)c.count), hex32((uint32_t)r.count)));
		else
			g.check(r.result() == c.expect, label + ": " + bits);
	}
	report(g);
}

void check_boxes(const std::vector<stat_call> &calls)
{
	group g("error boxes: counted, read and dismissed");
	for (size_t i = 0; i < tavro_case_count && i < calls.size(); i++) {
		const tavro_case &c = tavro_cases[i];
		const stat_call &r = calls[i];
		if (r.probe.fault_code)
			continue; // reported with the case
		std::string problem = box_problem(r, c.boxes);
		g.check(problem.empty(), case_label(c) + ": " + problem + " (result " + expected_got(hex64(c.expect), hex64(r.result())) + ")");
	}
	report(g);
}

// Over the limit no outcome is read: null and unreadable outcome pointers.
void check_over_limit(const void *const fn[1 + TAVRO_NSTATS])
{
	group g("over the limit, outcomes never read");
	const float *unreadable = static_cast<const float *>(unreadable_page());
	if (!unreadable)
		g.check(false, "cannot set up a PAGE_NOACCESS page");
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		for (int32_t count : {5001, 5002, 65536, INT32_MAX}) {
			for (int unreadable_outcomes = 0; unreadable_outcomes <= (unreadable ? 1 : 0); unreadable_outcomes++) {
				const float *outcomes = unreadable_outcomes ? unreadable : nullptr;
				std::string label = format("%s, count %d, %s outcomes", tavro_export_names[1 + s], (int)count,
				                           outcomes ? "unreadable (PAGE_NOACCESS)" : "NULL");
				stat_call r = call_stat_probed(fn[1 + s], outcomes, count, label);
				std::string bits = expected_got(hex64(TAVRO32_OVERLIMIT_BITS), hex64(r.result()));
				if (r.probe.fault_code)
					g.check(false, label + ": " + fault_text(r.probe) + ", " + bits);
				else if (r.result() != TAVRO32_OVERLIMIT_BITS)
					g.check(false, label + ": " + bits);
				else
					g.check(r.boxes.empty(), label + ": " + box_problem(r, 0));
			}
		}
	}
	report(g);
}

// Whether this process can show a message box at all: plain Wine without
// an X server (and a Windows session without a desktop) cannot, and every
// MessageBoxA there fails at once. One box of our own, read and dismissed.
bool boxes_can_be_shown()
{
	call_begins("showing a message box of its own");
	box_watch watch;
	MessageBoxA(nullptr, "tavro-conform: can error boxes be shown here?", "tavro-conform", MB_OK | MB_TASKMODAL);
	const bool shown = !watch.finish().empty();
	call_ends();
	return shown;
}

void usage(FILE *to)
{
	const int other_bits = conform::dll_bits == 32 ? 64 : 32;
	std::fprintf(to,
	             "usage: tavro-conform [PATH\\tavro32.dll]\n"
	             "       tavro-conform --against REFERENCE.dll CANDIDATE.dll [OPTIONS] [FILE...]\n"
	             "                     (compares two DLLs call by call: --against --help)\n"
	             "Checks that a %d-bit DLL keeps the tavro32 contract: its export directory,\n"
	             "lookup by name and ordinal, the %s convention with the callee-saved\n"
	             "registers and floating-point control settings, every case of the case table\n"
	             "bit for bit, over-limit calls that must not read the outcomes, and the error\n"
	             "boxes, which it reads and dismisses itself. With no PATH it checks the\n"
	             "tavro32.dll beside it. Prints one line per group of checks, each failure\n"
	             "with the expected and the actual bits, and ends with \"N passed, N failed\".\n"
	             "A %d-bit DLL is for the %d-bit tavro-conform.exe.\n"
	             "Exit status: 0 when nothing failed, 1 when something did, 2 for bad usage,\n"
	             "3 for a DLL that is missing, cannot be read, is of the other architecture or\n"
	             "exports none of the five names, 4 when no message box can be shown\n"
	             "(no display, as under plain wine with no X server): the error boxes cannot\n"
	             "be checked, so nothing is.\n",
	             conform::dll_bits, conform::convention_name, other_bits, other_bits);
}

// A DLL this process cannot load: the one line that says which
// tavro-conform.exe checks it. Returns 0 when the file is ours to check
// (or not a PE file at all, which the export checks then report).
int refuse_other_architecture(const char *path)
{
	int bits = pe_file_bits(path);
	if (bits == 0 || bits == conform::dll_bits)
		return 0;
	if (bits < 0)
		std::fprintf(stderr, "tavro-conform: %s is a DLL for neither i386 nor x64; this tavro-conform.exe checks %d-bit DLLs\n",
		             path, conform::dll_bits);
	else
		std::fprintf(stderr,
		             "tavro-conform: %s is a %d-bit DLL and this tavro-conform.exe checks %d-bit ones: "
		             "use the %d-bit tavro-conform.exe (tavro32-%s-win%d)\n",
		             path, bits, conform::dll_bits, bits, TAVRO32_VERSION, bits);
	return 3;
}

// A DLL that exports none of the five names (or nothing at all) is not a
// tavro32 DLL: one line says so, instead of a failure for each export it
// has. Returns 0 when it names at least one, or its exports cannot be read
// (the export checks then report why).
int refuse_foreign_dll(const char *path)
{
	std::vector<uint8_t> image;
	std::string error;
	pe_exports e;
	if (!load_image_file(path, image, error))
		return 0;
	if (read_exports(image.data(), e, error)) {
		for (const pe_export &x : e.named)
			for (const char *name : tavro_export_names)
				if (x.name == name)
					return 0;
	} else if (error != "no export directory") {
		return 0;
	}
	std::fprintf(stderr, "tavro-conform: %s is not a tavro32 DLL: it exports none of MAXNUMTRIALS, AVERAGE, MIN, MAX, STDEV\n",
	             path);
	return 3;
}

} // namespace

// What the comparing mode (conform_against.cc) shares with the checks above:
// the probe, the watchdog, the closing line, and the refusals of a DLL of
// the other architecture and of a session that cannot show a box.
namespace conform {

void set_call_timeout(unsigned seconds)
{
	call_timeout_ms = static_cast<DWORD>(seconds) * 1000;
}

void start_watchdog()
{
	InitializeCriticalSection(&watchdog_lock);
	CloseHandle(CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr));
}

void probe_call(const void *fn, uintptr_t nargs, const uintptr_t *args, probe_result *r, std::vector<seen_box> *boxes,
                const std::string &what, bool watch_boxes)
{
	probe(fn, nargs, args, r, boxes, what, watch_boxes);
}

std::string describe_fault(const probe_result &r)
{
	return fault_text(r);
}

void tally(bool passed)
{
	(passed ? total_passed : total_failed)++;
}

int finish_run()
{
	return finish();
}

int refuse_architecture(const char *path)
{
	return refuse_other_architecture(path);
}

bool can_show_boxes()
{
	return boxes_can_be_shown();
}

} // namespace conform

int main(int argc, char **argv)
{
	// The DLL is checked as a Windows host calls it, in either mode.
	tavro_windows_x87_default();

	for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; i++)
		if (std::strcmp(argv[i], "--against") == 0)
			return conform::against_main(argc, argv);
	const char *path = nullptr;
	char beside[MAX_PATH];
	for (int i = 1; i < argc; i++) {
		const bool alone = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0;
		if (alone && argc > 2) {
			std::fprintf(stderr, "tavro-conform: %s takes nothing else, not \"%s\" (see tavro-conform --help)\n",
			             argv[i], argv[i == 1 ? 2 : 1]);
			return 2;
		} else if (std::strcmp(argv[i], "--help") == 0) {
			usage(stdout);
			return 0;
		} else if (std::strcmp(argv[i], "--version") == 0) {
			std::printf("tavro-conform %s\n", TAVRO32_VERSION);
			return 0;
		} else if (!path && argv[i][0] != '-') {
			path = argv[i];
		} else {
			std::fprintf(stderr, "tavro-conform: %s %s (see tavro-conform --help)\n",
			             argv[i][0] == '-' ? "unknown option" : "checks one DLL at a time, not also", argv[i]);
			return 2;
		}
	}
	if (!path) {
		if (tavro_exe_dir(beside, sizeof beside - sizeof TAVRO_LIBRARY_NAME) != 0) {
			std::fprintf(stderr, "tavro-conform: cannot find my own folder\n");
			return 2;
		}
		std::strcat(beside, TAVRO_LIBRARY_NAME);
		path = beside;
	}
	// The file read and the module loaded must be the same: a bare name
	// would let LoadLibraryA look beside tavro-conform before the folder
	// it is run in.
	char full[MAX_PATH];
	DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
	if (n > 0 && n < sizeof full)
		path = full;
	if (const std::string problem = dll_file_problem(path); !problem.empty()) {
		std::fprintf(stderr, "tavro-conform: %s\n", problem.c_str());
		return 3;
	}
	if (int refused = refuse_other_architecture(path))
		return refused;
	if (int refused = refuse_foreign_dll(path))
		return refused;
	// No Windows dialog for a DLL that is missing or will not load.
	SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
	conform::start_watchdog();

	if (!boxes_can_be_shown()) {
		std::fprintf(stderr, "tavro-conform: no display, so the error-box checks cannot run "
		                     "(run it on a desktop, or under Wine with an X server: xvfb-run wine ...)\n");
		return 4;
	}
	std::printf("tavro-conform %s: %s\n", TAVRO32_VERSION, path);
	pe_exports file;
	bool have_file = check_file_exports(path, file);
	HMODULE module = nullptr;
	const void *fn[1 + TAVRO_NSTATS] = {};
	if (check_lookup(path, have_file ? &file : nullptr, module, fn)) {
		check_calling_convention(fn);
		std::vector<stat_call> calls;
		check_cases(fn, calls);
		check_boxes(calls);
		check_over_limit(fn);
	} else {
		std::printf("(the calls are not checked: the exports cannot all be found)\n");
	}
	return finish();
}
