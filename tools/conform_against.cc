// tavro-conform --against REFERENCE.dll CANDIDATE.dll: whatever the
// reference does is the truth, and the candidate must do the same, call for
// call. Both DLLs are loaded into this one process by their full paths, kept
// apart (two modules named "tavro32.dll" from two folders), and every export
// of both is called on the same inputs: the case table's (without its
// expected bits), random inputs drawn from a seed, and the outcomes in the
// user's files. Each call gets a fresh copy of its outcomes, ending at an
// inaccessible page, and a fresh result location between two canaries.
#include "conform_against.h"

#include <windows.h>

#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conform_convention.h"
#include "harness/cases.h"
#include "harness/guarded.h"
#include "harness/seeded.h"
#include "hostlib/dll_file.h"
#include "hostlib/fpenv.h"
#include "hostlib/hex.h"
#include "hostlib/options.h"
#include "hostlib/read_file.h"
#include "hostlib/utf8_io.h"
#include "tavro32_contract.h"
#include "tavro32_version.h"

namespace tavro::conform {
namespace {

// Random inputs drawn when --random is not given; a few seconds under Wine.
constexpr std::uint32_t DEFAULT_RANDOM = 6000;
// The longest array a random input gets: counts beyond the limit meet
// either no outcome at all or this many, then an inaccessible page.
constexpr std::int32_t LONGEST_RANDOM = tavro::TRIAL_LIMIT + 1;

using tavro::hex64;

} // namespace

void against_usage(FILE *to)
{
	tavro::print(to,
	             "usage: tavro-conform --against REFERENCE.dll CANDIDATE.dll [OPTIONS] [FILE...]\n"
	             "\n"
	             "Loads both DLLs into one process and calls every export of both on the same\n"
	             "inputs: each input of the case table (REFERENCE's results are the truth, not\n"
	             "the table's), random inputs drawn from a seed, and the outcomes in each FILE,\n"
	             "read as tavro-summary reads them. Each call is compared: the 64-bit result,\n"
	             "MAXNUMTRIALS's value, the error boxes (their number, text, caption and style),\n"
	             "whether the call returned, the stack and callee-saved registers, the\n"
	             "floating-point control settings, and what it wrote beside its result.\n"
	             "Prints one line per difference, naming the input and the export, with both\n"
	             "results in hex, and ends with \"N passed, N failed\".\n"
	             "\n"
	             "  --seed N        seed of the random inputs (printed in every report);\n"
	             "                  by default one is picked and printed\n"
	             "  --random N      how many random inputs (default %u; 0 for none)\n"
	             "  --prefixes L    also call with these counts of each FILE's first outcomes:\n"
	             "                  a comma-separated list of counts and ranges (1,10,100-200)\n"
	             "  --f32           the FILEs hold raw little-endian binary32 values\n"
	             "  --timeout S     a call that has not returned after S seconds (1 to 3600,\n"
	             "                  default 30) is reported and ends the run\n"
	             "\n"
	             "Exit status: 0 when the two DLLs agree on every call, 1 when they differ,\n"
	             "2 for bad usage or a file that cannot be read, 3 when a DLL cannot be\n"
	             "loaded, lacks an export or is for the other architecture, 4 when no\n"
	             "message box can be shown (no display).\n",
	             (unsigned)DEFAULT_RANDOM);
}

namespace {

// ---------------------------------------------------------------------------
// The two DLLs.

struct dll {
	explicit dll(const char *r) : role(r) {}
	const char *role; // "reference" or "candidate"
	std::string path; // full
	file_identity identity; // of the file read before it was loaded
	HMODULE module = nullptr;
	std::uintptr_t image_begin = 0, image_end = 0;
	exports fn;
	bool imports_message_box = false; // its MessageBoxA import is recorded
};

// Loads the DLL by its full path, with its own folder searched first for
// what it imports, and finds the five exports. Returns an error, or "".
std::string load(dll &d, caller &calls)
{
	d.module = LoadLibraryExW(tavro::widen(d.path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
	if (!d.module)
		return format("cannot load %s: Windows error %lu", d.path.c_str(), GetLastError());
	const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(d.module);
	const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(reinterpret_cast<const char *>(d.module) + dos->e_lfanew);
	d.image_begin = reinterpret_cast<std::uintptr_t>(d.module);
	d.image_end = d.image_begin + nt->OptionalHeader.SizeOfImage;
	for (int i = 0; i < 1 + TAVRO_NSTATS; i++) {
		d.fn[i] = reinterpret_cast<const void *>(GetProcAddress(d.module, export_names[i]));
		if (!d.fn[i])
			return format("%s does not export %s", d.path.c_str(), export_names[i]);
		auto at = reinterpret_cast<std::uintptr_t>(d.fn[i]);
		if (at < d.image_begin || at >= d.image_end)
			return format("%s: %s is at 0x%08" PRIXPTR ", outside the module (0x%08" PRIXPTR "-0x%08" PRIXPTR ")",
			              d.path.c_str(), export_names[i], at, d.image_begin, d.image_end);
	}
	// The module the loader gave must be the file named, not another
	// tavro32.dll it already had or found elsewhere.
	static wchar_t wide[32768];
	const DWORD n = GetModuleFileNameW(d.module, wide, std::size(wide));
	const std::string loaded = n > 0 && n < std::size(wide) ? tavro::narrow(std::wstring_view(wide, n)) : "";
	const std::optional<file_identity> got = identity_of(loaded);
	if (!got || !(d.identity == *got))
		return format("asked for %s, the loader gave %s", d.path.c_str(), !loaded.empty() ? loaded.c_str() : "a module it cannot name");
	d.imports_message_box = calls.record_boxes_of(d.module);
	return "";
}

// Two modules, each export inside its own: every call reaches the DLL it names.
std::string keep_apart(const dll &a, const dll &b)
{
	if (a.module == b.module)
		return format("the loader gave one module (0x%08" PRIXPTR ") for both %s and %s: they cannot be told apart",
		              a.image_begin, a.path.c_str(), b.path.c_str());
	if (a.image_begin < b.image_end && b.image_begin < a.image_end)
		return format("the two modules overlap (0x%08" PRIXPTR "-0x%08" PRIXPTR " and 0x%08" PRIXPTR "-0x%08" PRIXPTR ")",
		              a.image_begin, a.image_end, b.image_begin, b.image_end);
	return "";
}

// ---------------------------------------------------------------------------
// One call of each DLL, and how they compare.

// Outcomes that end where an inaccessible page begins; each call gets a
// fresh copy of its input placed at the end.
class outcome_buffer {
public:
	~outcome_buffer() { guarded_free(&mem_); }
	bool reserve(std::size_t n)
	{
		if (mem_.base && n <= capacity_)
			return true;
		guarded_free(&mem_);
		capacity_ = 0;
		if (guarded_alloc(&mem_, n) != 0)
			return false;
		capacity_ = n;
		return true;
	}
	float *copy(const float *v, std::size_t n)
	{
		float *at = mem_.outcomes + (capacity_ - n);
		if (n)
			std::memcpy(at, v, n * sizeof *v);
		return at;
	}

private:
	guarded mem_ = {};
	std::size_t capacity_ = 0;
};

// The two DLLs, and the calls of both.
struct comparison {
	totals run;
	caller calls{run};
	dll reference{"reference"}, candidate{"candidate"};
	outcome_buffer buffer;
};

call_record call_maxnumtrials(comparison &t, const dll &d)
{
	call_record r;
	r.imports_message_box = d.imports_message_box;
	t.calls.call(d.fn.maxnumtrials, 0, nullptr, r, std::string("MAXNUMTRIALS in the ") + d.role);
	return r;
}

// On a fresh copy of the outcomes, ending at the inaccessible page.
call_record call_stat_of(comparison &t, const dll &d, int stat, const float *outcomes, std::size_t length,
                         std::int32_t count, const std::string &what)
{
	float *copy = t.buffer.copy(outcomes, length);
	call_record r = t.calls.call_stat(d.fn.stat[stat], copy, count, what + " in the " + d.role);
	r.imports_message_box = d.imports_message_box;
	r.outcomes_changed = length && std::memcmp(copy, outcomes, length * sizeof *outcomes) != 0;
	return r;
}

// Styles and topmost are compared where both sides could see them.
bool same_boxes(const call_record &a, const call_record &b)
{
	auto x = a.boxes(), y = b.boxes();
	if (x.size() != y.size())
		return false;
	for (std::size_t i = 0; i < x.size(); i++) {
		if (x[i].text != y[i].text || x[i].caption != y[i].caption)
			return false;
		if (x[i].style && y[i].style && *x[i].style != *y[i].style)
			return false;
		if (x[i].topmost && y[i].topmost && *x[i].topmost != *y[i].topmost)
			return false;
	}
	return true;
}

// The function value counts for MAXNUMTRIALS only: after a statistic EAX
// holds whatever the callee left there.
bool same_call(const call_record &a, const call_record &b, bool function_value)
{
	if (a.faulted() || b.faulted())
		return a.probe.fault_code == b.probe.fault_code;
	const probe_result &p = a.probe, &q = b.probe;
	return a.slots[0] == b.slots[0] && a.slots[1] == b.slots[1] && a.slots[2] == b.slots[2] && a.count == b.count &&
	       a.outcomes_changed == b.outcomes_changed && (!function_value || returned(p) == returned(q)) &&
	       convention_problems(p) == convention_problems(q) && p.fpucw_after == q.fpucw_after &&
	       (p.mxcsr_after & MXCSR_CONTROL) == (q.mxcsr_after & MXCSR_CONTROL) && same_boxes(a, b);
}

std::string quoted(const std::string &s)
{
	return "\"" + s + "\"";
}

// One side of a difference: its result in hex, then whatever else about
// the call is not as on the other side.
std::string side(const call_record &r, const call_record &other, bool function_value)
{
	if (r.faulted())
		return fault_text(r.probe);
	std::string s = function_value ? format("0x%08" PRIX32, returned(r.probe)) : hex64(r.result());
	if (other.faulted())
		return s;
	const probe_result &p = r.probe, &q = other.probe;
	auto mine = r.boxes(), theirs = other.boxes();
	if (mine.size() != theirs.size())
		s += format(" with %zu error box%s", mine.size(), mine.size() == 1 ? "" : "es");
	else
		for (std::size_t i = 0; i < mine.size(); i++) {
			const auto &b = mine[i], &o = theirs[i];
			if (b.text == o.text && b.caption == o.caption && (!b.style || !o.style || *b.style == *o.style) &&
			    (!b.topmost || !o.topmost || *b.topmost == *o.topmost))
				continue;
			s += format(" with box %zu %s captioned %s", i + 1, quoted(b.text).c_str(), quoted(b.caption).c_str());
			if (b.style)
				s += format(", style 0x%04X", *b.style);
			if (b.topmost)
				s += *b.topmost ? ", on top" : ", not on top";
		}
	const std::vector<std::string> wrong = convention_problems(p);
	if (wrong != convention_problems(q)) {
		std::string all;
		for (const std::string &w : wrong)
			all += (all.empty() ? "" : "; ") + w;
		s += " (" + (all.empty() ? std::string("stack and callee-saved registers kept") : all) + ")";
	}
	if (p.fpucw_after != q.fpucw_after)
		s += format(" leaving the x87 control word 0x%04X", p.fpucw_after);
	if ((p.mxcsr_after & MXCSR_CONTROL) != (q.mxcsr_after & MXCSR_CONTROL))
		s += format(" leaving MXCSR 0x%08" PRIX32, p.mxcsr_after);
	if (r.slots[0] != other.slots[0] || r.slots[2] != other.slots[2])
		s += " writing beside the result (" + hex64(r.slots[0]) + " before it, " + hex64(r.slots[2]) + " after it)";
	if (r.count != other.count)
		s += format(" changing the count to %d", (int)r.count);
	if (r.outcomes_changed != other.outcomes_changed)
		s += r.outcomes_changed ? " writing to the outcomes" : " leaving the outcomes as they were";
	return s;
}

// One export on one input: the same call of both DLLs, or one line naming
// what differs, printed as it is found, before its group's line.
void compare(group &g, const std::string &input, const char *export_name, const call_record &reference,
             const call_record &candidate, bool function_value = false)
{
	if (same_call(reference, candidate, function_value))
		g.check(true, {});
	else
		g.check(false, input + ", " + export_name + ": reference " + side(reference, candidate, function_value) +
		                   ", candidate " + side(candidate, reference, function_value));
}

// Every statistic of both DLLs on one input. MIN and MAX always read
// element 0 within the limit: an input without one is not theirs.
void compare_input(group &g, comparison &t, const std::string &input, const float *outcomes, std::size_t length,
                   std::int32_t count)
{
	for (int stat = 0; stat < TAVRO_NSTATS; stat++) {
		bool reads_first = stat == TAVRO_MIN || stat == TAVRO_MAX;
		if (reads_first && length == 0 && count <= tavro::TRIAL_LIMIT)
			continue;
		const char *name = stat_names[stat];
		std::string what = input + ", " + name;
		call_record r = call_stat_of(t, t.reference, stat, outcomes, length, count, what);
		call_record c = call_stat_of(t, t.candidate, stat, outcomes, length, count, what);
		compare(g, input, name, r, c);
	}
}

// ---------------------------------------------------------------------------
// The inputs.

std::string case_input(const table_case &c)
{
	return format("case \"%s\" (count %d)", c.name, (int)c.count);
}

bool compare_cases(comparison &t)
{
	group g(t.run, "case table, every statistic on each input", true);
	std::vector<float> outcomes;
	for (std::size_t i = 0; i < case_count; i++) {
		const table_case &c = case_table[i];
		outcomes.resize((std::size_t)c.length);
		fill_outcomes(&c, outcomes.data());
		if (!t.buffer.reserve(outcomes.size()))
			return false;
		compare_input(g, t, case_input(c), outcomes.data(), outcomes.size(), c.count);
	}
	g.report();
	return true;
}

using random_bits = tavro::seeded;


// Counts: every count from 0 to 5001 in a shuffled order, the order begun
// again when it runs out, and one input in 32 far beyond the limit or below 0.
struct count_draw {
	random_bits &r;
	std::vector<std::int32_t> order;
	std::size_t next = 0;

	explicit count_draw(random_bits &bits) : r(bits)
	{
		for (std::int32_t n = 0; n <= tavro::TRIAL_LIMIT + 1; n++)
			order.push_back(n);
	}
	std::int32_t operator()()
	{
		if (r.one_in(32)) {
			static const std::int32_t far_counts[] = {5002, 5003, 6000, 10000, 65535, 65536, 1 << 20, INT32_MAX,
			                                   -1, -2, -3, -5000, -46341, INT32_MIN};
			std::uint32_t pick = r.below(std::size(far_counts) + 2);
			if (pick < std::size(far_counts))
				return far_counts[pick];
			return pick == std::size(far_counts) ? (std::int32_t)(5002 + r.below(INT32_MAX - 5002))
			                                          : -(std::int32_t)(1 + r.below(INT32_MAX));
		}
		if (next == 0) // a fresh shuffle
			for (std::size_t i = order.size() - 1; i > 0; i--)
				std::swap(order[i], order[r.below((std::uint32_t)i + 1)]);
		std::int32_t n = order[next];
		next = (next + 1) % order.size();
		return n;
	}
};

bool compare_random(comparison &t, std::uint64_t seed, std::uint32_t inputs)
{
	group g(t.run, format("random inputs, seed %" PRIu64 " (%u of them)", seed, (unsigned)inputs), true);
	random_bits r{seed};
	count_draw draw_count(r);
	std::vector<float> v;
	if (!t.buffer.reserve(LONGEST_RANDOM))
		return false;
	caller::batch batch(t.calls);
	for (std::uint32_t i = 0; i < inputs; i++) {
		std::int32_t count = draw_count();
		// Within the limit: the count's outcomes (at least one, which MIN and
		// MAX read). Beyond it none is to be read: none, or 5001.
		std::size_t length = count > tavro::TRIAL_LIMIT + 1 ? (r.one_in(2) ? 0 : LONGEST_RANDOM)
		                     : count < 1                       ? 1
		                                                       : (std::size_t)count;
		v.resize(length);
		tavro::draw_outcomes(r, v);
		compare_input(g, t, format("seed %" PRIu64 " input %u (count %d)", seed, (unsigned)i, (int)count), v.data(),
		              v.size(), count);
	}
	g.report();
	return true;
}

bool compare_file(comparison &t, const std::string &name, std::vector<float> outcomes,
                  const std::vector<std::int32_t> &prefixes)
{
	std::int32_t whole = (std::int32_t)outcomes.size();
	std::vector<std::int32_t> counts{whole};
	std::size_t longer = 0;
	for (std::int32_t p : prefixes)
		if (p > whole)
			longer++;
		else if (p != whole)
			counts.push_back(p);
	group g(t.run, format("file %s (%d outcomes, %zu count%s)", name.c_str(), (int)whole, counts.size(), counts.size() == 1 ? "" : "s"),
	        true);
	// As tavro-summary: no outcome at all is a count of 0 with one zero,
	// since MIN and MAX read element 0.
	if (outcomes.empty())
		outcomes.push_back(0.0f);
	if (!t.buffer.reserve(outcomes.size()))
		return false;
	for (std::int32_t n : counts)
		compare_input(g, t, format("file %s, count %d", name.c_str(), (int)n), outcomes.data(),
		              n == whole ? outcomes.size() : (std::size_t)(n ? n : 1), n);
	g.report();
	if (longer)
		tavro::print(stdout, "    (%zu of the prefixes are longer than %s: left out there)\n", longer, name.c_str());
	return true;
}

// ---------------------------------------------------------------------------
// The command line.

// "1,10,100-200" -> 1, 10, 100, ..., 200.
bool parse_prefixes(std::string_view text, std::vector<std::int32_t> &out)
{
	while (!text.empty()) {
		std::size_t comma = text.find(',');
		std::string_view item = text.substr(0, comma);
		text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
		std::size_t dash = item.find('-');
		const std::optional<std::int32_t> low = parse_number<std::int32_t>(item.substr(0, dash));
		const std::optional<std::int32_t> high =
			dash == std::string_view::npos ? low : parse_number<std::int32_t>(item.substr(dash + 1));
		if (!low || !high || *high < *low)
			return false;
		if (*low < 0 || (std::int64_t)*high - *low > 1000000)
			return false;
		for (std::int64_t n = *low; n <= *high; n++)
			out.push_back((std::int32_t)n);
	}
	return !out.empty();
}

exit_status bad_usage(const std::string &what)
{
	tavro::print(stderr, "tavro-conform: %s (see tavro-conform --against --help)\n", what.c_str());
	return BAD_USAGE;
}

std::uint64_t picked_seed()
{
	LARGE_INTEGER t;
	QueryPerformanceCounter(&t);
	random_bits r{(std::uint64_t)t.QuadPart ^ (std::uint64_t)GetCurrentProcessId() << 32};
	return r.next() % 1000000000ull; // short enough to type back in
}

} // namespace

exit_status against_main(int argc, char **argv)
{
	std::vector<const char *> dlls;
	std::vector<std::string> files;
	std::vector<std::int32_t> prefixes;
	std::optional<std::uint64_t> seed;
	std::uint32_t random_inputs = DEFAULT_RANDOM;
	std::optional<unsigned> timeout;
	bool f32 = false;
	tavro::command_line cl(argc, argv);
	while (cl.next()) {
		if (cl.is("--against")) {
			char **pair = dlls.empty() ? cl.take(2) : nullptr;
			if (!pair)
				return bad_usage("--against needs REFERENCE.dll and CANDIDATE.dll, once");
			dlls = {pair[0], pair[1]};
		} else if (cl.is("--f32")) {
			f32 = true;
		} else if (cl.names("--seed")) {
			auto v = cl.value("--seed");
			if (!v || !(seed = parse_number<std::uint64_t>(*v)))
				return bad_usage("--seed needs a number");
		} else if (cl.names("--random")) {
			auto v = cl.value("--random");
			const std::optional<std::uint32_t> n = v ? parse_number<std::uint32_t>(*v) : std::nullopt;
			if (!n)
				return bad_usage("--random needs a number of inputs");
			random_inputs = *n;
		} else if (cl.names("--prefixes")) {
			auto v = cl.value("--prefixes");
			if (!v || !parse_prefixes(*v, prefixes))
				return bad_usage("--prefixes needs counts and ranges of counts, such as 1,10,100-200");
		} else if (cl.names("--timeout")) {
			auto v = cl.value("--timeout");
			const std::optional<std::uint64_t> seconds = v ? parse_number<std::uint64_t>(*v) : std::nullopt;
			if (!seconds || *seconds < 1 || *seconds > 3600)
				return bad_usage("--timeout needs a number of seconds from 1 to 3600");
			timeout = static_cast<unsigned>(*seconds);
		} else if (cl.option()) {
			return bad_usage("unknown option " + std::string(cl.arg()));
		} else {
			files.emplace_back(cl.arg());
		}
	}
	if (dlls.size() != 2)
		return bad_usage("--against needs REFERENCE.dll and CANDIDATE.dll");

	// Every file is read before anything is called: an unreadable one ends
	// the run at once, with nothing compared.
	std::vector<std::vector<float>> contents;
	for (const std::string &file : files) {
		tavro::result<std::vector<float>> r = tavro::read_file(file, f32, {}, true);
		if (!r) {
			tavro::print(stderr, "tavro-conform: %s\n", r.error().c_str());
			return BAD_USAGE;
		}
		if (r->size() > (std::size_t)INT32_MAX) {
			tavro::print(stderr, "tavro-conform: %s: %zu outcomes is more than a 32-bit count can hold\n", file.c_str(),
			             r->size());
			return BAD_USAGE;
		}
		contents.push_back(std::move(*r));
	}

	comparison t;
	dll &reference = t.reference, &candidate = t.candidate;
	reference.path = full_path(dlls[0]);
	candidate.path = full_path(dlls[1]);
	for (dll *d : {&reference, &candidate}) {
		const result<dll_file> file = read_dll(d->path, d->path, dll_use::checking);
		if (!file) {
			tavro::print(stderr, "tavro-conform: %s\n", file.error().c_str());
			return BAD_LIBRARY;
		}
		d->identity = file->identity;
	}
	if (reference.identity == candidate.identity) {
		tavro::print(stderr, "tavro-conform: %s and %s are the same file: that would only compare a DLL with itself\n",
		             reference.path.c_str(), candidate.path.c_str());
		return BAD_USAGE;
	}

	SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
	for (dll *d : {&reference, &candidate}) {
		std::string error = load(*d, t.calls);
		if (!error.empty()) {
			tavro::print(stderr, "tavro-conform: %s\n", error.c_str());
			return BAD_LIBRARY;
		}
	}
	std::string apart = keep_apart(reference, candidate);
	if (!apart.empty()) {
		tavro::print(stderr, "tavro-conform: %s\n", apart.c_str());
		return BAD_LIBRARY;
	}
	if (!t.calls.boxes_can_be_shown()) {
		tavro::print(stderr, "tavro-conform: no display, so the error boxes cannot be compared "
		                     "(run it on a desktop, or under Wine with an X server: xvfb-run wine ...)\n");
		return NO_DISPLAY;
	}
	// For the DLLs' calls; the box of our own above may take longer to
	// come and go on a busy display.
	if (timeout)
		t.calls.set_timeout(*timeout);

	if (!seed)
		seed = picked_seed();
	tavro::print(stdout, "tavro-conform %s --against, seed %" PRIu64 "\n", TAVRO32_VERSION, *seed);
	for (const dll *d : {&reference, &candidate})
		tavro::print(stdout, "%s: %s (module 0x%08" PRIXPTR "-0x%08" PRIXPTR "%s)\n", d->role, d->path.c_str(), d->image_begin,
		            d->image_end, d->imports_message_box ? "" : "; it does not import MessageBoxA: box styles not compared");
	std::fflush(stdout);

	group limit(t.run, "MAXNUMTRIALS", true);
	compare(limit, "no input", "MAXNUMTRIALS", call_maxnumtrials(t, reference), call_maxnumtrials(t, candidate), true);
	limit.report();
	bool ok = compare_cases(t);
	if (ok && random_inputs)
		ok = compare_random(t, *seed, random_inputs);
	for (std::size_t i = 0; ok && i < files.size(); i++)
		ok = compare_file(t, files[i], std::move(contents[i]), prefixes);
	if (!ok) {
		tavro::print(stdout, "tavro-conform: cannot set up the guarded outcome arrays\n");
		t.run.add(false);
	}
	return t.run.finish();
}

} // namespace tavro::conform
