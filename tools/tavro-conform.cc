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

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "conform_against.h"
#include "conform_convention.h"
#include "conform_core.h"
#include "harness/cases.h"
#include "harness/guarded.h"
#include "harness/probe.h"
#include "harness/run_case.h"
#include "hostlib/api.h"
#include "hostlib/box_watch.h"
#include "hostlib/dll_file.h"
#include "hostlib/dll_rules.h"
#include "hostlib/fpenv.h"
#include "hostlib/hex.h"
#include "hostlib/options.h"
#include "hostlib/pe.h"
#include "hostlib/utf8_io.h"
#include "tavro32_contract.h"
#include "tavro32_version.h"

using namespace tavro;

namespace {

using conform::call_record;
using conform::format;
using conform::group;
using tavro::hex32;
using tavro::hex64;

// The checks of one run, and the calls they make.
struct session {
	conform::totals run;
	conform::caller calls{run};
};

// "expected 0x..., got 0x...": how every failure that compares bits ends.
std::string expected_got(const std::string &expected, const std::string &got)
{
	return "expected " + expected + ", got " + got;
}

// The contract every call keeps: the stack as the convention leaves it, the
// callee-saved registers back, the control settings untouched.
void check_contract(group &g, const probe_result &r, const std::string &what)
{
	if (!g.check(r.fault_code == 0, what + ": " + conform::fault_text(r)))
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

// The export directory as the file records it; nullptr when it cannot
// be read.
const pe_exports *check_file_exports(session &t, const dll_file &dll)
{
	group g(t.run, "export directory in the file");
	const result<pe_exports> &read = dll.pe.exports();
	g.check(bool(read), dll.path + ": " + read.error());
	if (read) {
		const pe_exports &e = *read;
		g.check(e.module_name == dll_rules::module_name,
		        "module name: expected \"" + std::string(dll_rules::module_name) + "\", got \"" + e.module_name + "\"");
		g.check(e.ordinal_base == dll_rules::ordinal_base,
		        "ordinal base: " + expected_got(hex32(dll_rules::ordinal_base), hex32(e.ordinal_base)));
		g.check(e.function_count == dll_rules::export_count,
		        "functions in the address table: " + expected_got(hex32(dll_rules::export_count), hex32(e.function_count)));
		for (uint32_t i = 0; i < dll_rules::export_count; i++) {
			const char *name = export_names[i];
			const uint32_t ordinal = dll_rules::ordinal_base + i;
			const pe_export *found = dll_rules::find_export(e, name);
			if (!g.check(found != nullptr, std::string(name) + ": not in the name table"))
				continue;
			g.check(found->ordinal == ordinal && found->rva != 0,
			        std::string(name) + ": ordinal " + expected_got(hex32(ordinal), hex32(found->ordinal)) +
			                (found->rva ? "" : ", and no address"));
		}
		for (const pe_export &x : e.named)
			g.check(dll_rules::is_export_name(x.name),
			        "an export that should not be there: \"" + x.name + "\", ordinal " + std::to_string(x.ordinal));
		const bool sorted = dll_rules::name_table_sorted(e);
		std::string order;
		for (const pe_export &x : e.named)
			order += (order.empty() ? "" : " ") + x.name;
		g.check(sorted, "the name table is not sorted: " + order);
	}
	g.report();
	return read ? &*read : nullptr;
}

// Each export found by name and by ordinal, at the file's address.
bool check_lookup(session &t, const char *path, const pe_exports *file, HMODULE &module, conform::exports &fn)
{
	group g(t.run, "lookup by name and by ordinal");
	module = LoadLibraryW(tavro::widen(path).c_str());
	bool loaded = g.check(module != nullptr, format("LoadLibraryW(\"%s\") failed with Windows error %lu", path, GetLastError()));
	bool all = loaded;
	for (int i = 0; loaded && i < 1 + TAVRO_NSTATS; i++) {
		const char *name = export_names[i];
		uint32_t ordinal = dll_rules::ordinal_base + (uint32_t)i;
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
	g.report();
	return all;
}

void check_calling_convention(session &t, const conform::exports &fn)
{
	group g(t.run, conform::convention_title);
	{
		call_record r;
		t.calls.call(fn.maxnumtrials, 0, nullptr, r, "MAXNUMTRIALS");
		check_contract(g, r.probe, "MAXNUMTRIALS");
		if (!r.faulted())
			g.check(conform::returned(r.probe) == tavro::TRIAL_LIMIT,
			        "MAXNUMTRIALS: returns " + expected_got(hex32(tavro::TRIAL_LIMIT), hex32(conform::returned(r.probe))));
	}
	// The plain path, no outcome, and over the limit; none shows a box.
	const float outcomes[3] = {1.0f, 2.0f, 4.0f};
	for (int32_t count : {3, -1, 5001}) {
		for (int s = 0; s < TAVRO_NSTATS; s++) {
			std::string what = format("%s with count %d", stat_names[s], (int)count);
			call_record c = t.calls.call_stat(fn.stat[s], outcomes, count, what);
			check_contract(g, c.probe, what);
		}
	}
	// A host that rounds toward zero, with 24-bit x87 precision: the settings
	// are the host's, and they are left as they were.
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		std::string what = std::string(stat_names[s]) + " under a host's own rounding mode";
		call_record c;
		fp_as_host_rounding_toward_zero([&] { c = t.calls.call_stat(fn.stat[s], outcomes, 3, what); });
		check_contract(g, c.probe, what);
	}
	g.report();
}

// The boxes one call showed, against the number it should have shown.
std::string box_problem(const call_record &c, int expected)
{
	if ((int)c.windows.size() != expected)
		return format("%d error boxes, expected %d", (int)c.windows.size(), expected);
	std::string want_caption = expected_caption();
	for (const seen_box &b : c.windows) {
		if (b.text != tavro::BOX_TEXT)
			return "box text \"" + b.text + "\", expected \"" + tavro::BOX_TEXT + "\"";
		if (b.caption != want_caption)
			return "box caption \"" + b.caption + "\", expected \"" + want_caption + "\"";
	}
	if (!c.windows_closed)
		return "a box was still open after the call returned";
	return "";
}

std::string case_label(const table_case &c)
{
	return format("case \"%s\" (%s, count %d)", c.name, stat_name(c.stat), (int)c.count);
}

void check_cases(session &t, const conform::exports &fn, std::vector<call_record> &calls)
{
	group g(t.run, "case table, arrays ending at a guard page");
	for (size_t i = 0; i < case_count; i++) {
		const table_case &c = case_table[i];
		std::string label = case_label(c);
		guarded_array mem((size_t)c.length);
		if (!mem.ok()) {
			g.check(false, label + ": cannot set up the guarded array");
			calls.emplace_back();
			continue;
		}
		fill_outcomes(&c, mem.data());
		calls.push_back(t.calls.call_stat(fn.stat[c.stat], mem.data(), c.count, label));
		const call_record &r = calls.back();
		std::string bits = expected_got(hex64(c.expect), hex64(r.result()));
		if (r.probe.fault_code)
			g.check(false, label + ": " + conform::fault_text(r.probe) + " (reading past the array?), " + bits);
		else if (r.slots[0] != TAVRO_UNWRITTEN || r.slots[2] != TAVRO_UNWRITTEN)
			g.check(false, label + ": wrote beside the result location, " +
			                       expected_got(hex64(TAVRO_UNWRITTEN) + " on both sides", hex64(r.slots[0]) + " and " + hex64(r.slots[2])));
		else if (r.count != c.count)
			g.check(false, label + ": changed the count, " + expected_got(hex32((uint32_t)c.count), hex32((uint32_t)r.count)));
		else
			g.check(r.result() == c.expect, label + ": " + bits);
	}
	g.report();
}

void check_boxes(session &t, const std::vector<call_record> &calls)
{
	group g(t.run, "error boxes: counted, read and dismissed");
	for (size_t i = 0; i < case_count && i < calls.size(); i++) {
		const table_case &c = case_table[i];
		const call_record &r = calls[i];
		if (r.probe.fault_code)
			continue; // reported with the case
		std::string problem = box_problem(r, c.boxes);
		g.check(problem.empty(), case_label(c) + ": " + problem + " (result " + expected_got(hex64(c.expect), hex64(r.result())) + ")");
	}
	g.report();
}

// Over the limit no outcome is read: null and unreadable outcome pointers.
void check_over_limit(session &t, const conform::exports &fn)
{
	group g(t.run, "over the limit, outcomes never read");
	const float *unreadable = static_cast<const float *>(unreadable_page());
	if (!unreadable)
		g.check(false, "cannot set up a PAGE_NOACCESS page");
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		for (int32_t count : {5001, 5002, 65536, INT32_MAX}) {
			for (int unreadable_outcomes = 0; unreadable_outcomes <= (unreadable ? 1 : 0); unreadable_outcomes++) {
				const float *outcomes = unreadable_outcomes ? unreadable : nullptr;
				std::string label = format("%s, count %d, %s outcomes", stat_names[s], (int)count,
				                           outcomes ? "unreadable (PAGE_NOACCESS)" : "NULL");
				call_record r = t.calls.call_stat(fn.stat[s], outcomes, count, label);
				std::string bits = expected_got(hex64(tavro::OVERLIMIT_BITS), hex64(r.result()));
				if (r.probe.fault_code)
					g.check(false, label + ": " + conform::fault_text(r.probe) + ", " + bits);
				else if (r.result() != tavro::OVERLIMIT_BITS)
					g.check(false, label + ": " + bits);
				else
					g.check(r.windows.empty(), label + ": " + box_problem(r, 0));
			}
		}
	}
	g.report();
}

void usage(FILE *to)
{
	const int other_bits = conform::dll_bits == 32 ? 64 : 32;
	tavro::print(to,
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

// A DLL that exports none of the five names (or nothing at all) is not a
// tavro32 DLL: one line says so, instead of a failure for each export it
// has. Returns PASSED when it names at least one, or its exports cannot be read
// (the export checks then report why).
conform::exit_status refuse_foreign_dll(const dll_file &dll)
{
	const result<pe_exports> &e = dll.pe.exports();
	if (!dll.pe.image())
		return conform::PASSED;
	if (e) {
		for (const pe_export &x : e->named)
			for (const char *name : export_names)
				if (x.name == name)
					return conform::PASSED;
	} else if (e.error() != "no export directory") {
		return conform::PASSED;
	}
	tavro::print(stderr, "tavro-conform: %s is not a tavro32 DLL: it exports none of %s\n", dll.path.c_str(), export_list);
	return conform::BAD_LIBRARY;
}

} // namespace

int main_utf8(int argc, char **argv)
{
	// The DLL is checked as a Windows host calls it, in either mode.
	fp_windows_default();

	// --help, -h and --version, of either mode: --against --help is the
	// help of --against.
	command_line cl(argc, argv);
	const bool against = cl.find("--against") != 0;
	if (const auto request = cl.help_or_version(against ? "--against" : "")) {
		if (request->beside) {
			tavro::print(stderr, "tavro-conform: %s (see tavro-conform %s--help)\n",
			             takes_nothing_else(*request).c_str(), against ? "--against " : "");
			return conform::BAD_USAGE;
		} else if (request->option == "--version") {
			conform::print_version();
		} else if (against) {
			conform::against_usage(stdout);
		} else {
			usage(stdout);
		}
		return conform::PASSED;
	}
	if (against)
		return conform::against_main(argc, argv);
	// One DLL.
	const char *path = nullptr;
	std::string beside, full;
	while (cl.next()) {
		if (!path && !cl.option()) {
			path = cl.c_arg();
		} else {
			tavro::print(stderr, "tavro-conform: %s %s (see tavro-conform --help)\n",
			             cl.option() ? "unknown option" : "checks one DLL at a time, not also", cl.c_arg());
			return conform::BAD_USAGE;
		}
	}
	if (!path) {
		std::optional<std::string> dir = exe_dir();
		if (!dir) {
			tavro::print(stderr, "tavro-conform: cannot find my own folder\n");
			return conform::BAD_USAGE;
		}
		beside = *dir + TAVRO_LIBRARY_NAME;
		path = beside.c_str();
	}
	full = full_path(path);
	path = full.c_str();
	// Read once: every question about the file is asked of this reading.
	const result<dll_file> dll = read_dll(full, full, dll_use::checking);
	if (!dll) {
		tavro::print(stderr, "tavro-conform: %s\n", dll.error().c_str());
		return conform::BAD_LIBRARY;
	}
	if (conform::exit_status refused = refuse_foreign_dll(*dll))
		return refused;
	// No Windows dialog for a DLL that is missing or will not load.
	SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
	session t;
	if (!t.calls.boxes_can_be_shown()) {
		tavro::print(stderr, "tavro-conform: no display, so the error-box checks cannot run "
		                     "(run it on a desktop, or under Wine with an X server: xvfb-run wine ...)\n");
		return conform::NO_DISPLAY;
	}
	tavro::print(stdout, "tavro-conform %s: %s\n", TAVRO32_VERSION, path);
	const pe_exports *file = check_file_exports(t, *dll);
	HMODULE module = nullptr;
	conform::exports fn;
	if (check_lookup(t, path, file, module, fn)) {
		check_calling_convention(t, fn);
		std::vector<call_record> calls;
		check_cases(t, fn, calls);
		check_boxes(t, calls);
		check_over_limit(t, fn);
	} else {
		tavro::print(stdout, "(the calls are not checked: the exports cannot all be found)\n");
	}
	return t.run.finish();
}

// The arguments as Windows has them, UTF-16, every name as UTF-8 from here
// on (utf8_io.h): a name outside the ANSI code page is not lost.
int wmain(int argc, wchar_t **wargv)
{
	return tavro::with_utf8_arguments(argc, wargv, main_utf8);
}
