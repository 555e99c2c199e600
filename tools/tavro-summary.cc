/*
 * tavro-summary: reads outcomes (numbers in text files, or raw binary32),
 * loads tavro32 the way a host does and prints what each export gives for
 * them, value and 64-bit pattern.
 */
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "hostlib/box_watch.h"
#include "hostlib/fpenv.h"
#include "tavro32_contract.h"
#ifdef _WIN32
#include "hostlib/dll_file.h"
#endif
#include "hostlib/api.h"
#include "hostlib/format.h"
#include "hostlib/options.h"
#include "hostlib/read_file.h"
#include "hostlib/utf8_io.h"
#include "tavro32_version.h"

using namespace tavro;

namespace {

// Exit statuses.
enum { BAD_INPUT = 2, BAD_LIBRARY = 3, CANNOT_WRITE = 1 };

// The help names the library this copy loads when told none.
void usage(std::FILE *to, const char *default_library)
{
	// One printf format for the whole text: the single %s takes default_library, and a literal
	// percent sign added here would have to be doubled. TAVRO_LIBRARY_NAME is joined in by the
	// preprocessor and compiler, so it has to stay a string literal, and \\t reaches the reader as
	// a backslash and a t.
	tavro::print(to,
	        "usage: tavro-summary [--json] [--dismiss-box] [--library PATH] [--header]\n"
	        "                     [--column N|NAME] [--delimiter C] [--decimal-comma]\n"
	        "                     [--list] [--f32] [FILE...]\n"
	        "       tavro-summary --help | --version\n"
	        "\n"
	        "Reads outcomes from the FILEs in turn, or from standard input when there is\n"
	        "none or a FILE is -, loads the tavro32 library the way a host does and prints\n"
	        "the count, MAXNUMTRIALS, and what AVERAGE, MIN, MAX and STDEV give: each value\n"
	        "as the shortest decimal that reads back to it and as its 64-bit pattern, with\n"
	        "OVERLIMIT_RESULT and DOMAIN_NAN named where they come back.\n"
	        "\n"
	        "  --header        the first line names the columns (quoted names are fine)\n"
	        "  --column N|NAME read the one column N (from 1), or the one the header names\n"
	        "                  NAME (0 is a name: pandas names a Series' column so)\n"
	        "  --delimiter C   what separates the columns: , or ; or \\t (a tab)\n"
	        "  --decimal-comma 0,5 is one half; columns are then separated by ;, tabs or\n"
	        "                  blanks, never by a comma\n"
	        "  --list          every number on every line, left to right, is an outcome\n"
	        "                  (R's write and cat, a spreadsheet's row); blanks, tabs and\n"
	        "                  commas separate them (with --decimal-comma: blanks, tabs\n"
	        "                  and semicolons)\n"
	        "  --f32           the FILEs hold raw little-endian binary32 values instead\n"
	        "  --json          print one JSON object instead of the table\n"
	        "  --dismiss-box   run unattended: dismiss the library's error box at once and\n"
	        "                  say on standard error that it was shown and what it said\n"
	        "  --library PATH  load this library instead of the default (a name of a file\n"
	        "                  that exists is that file; another name is looked up as the\n"
	        "                  system looks libraries up)\n"
	        "  -h, --help      print this help\n"
	        "  --version       print the version and the commit it was built from\n"
	        "\n"
	        "Rules for text, in full in the manual page (man tavro-summary) and in\n"
	        "docs/tools.md:\n"
	        "  one reading     the layout (encoding, line ends, separator, decimal mark,\n"
	        "                  quoting, header) is settled for the whole file: it is read\n"
	        "                  only when every reading that fits all its lines gives the\n"
	        "                  same outcomes, else refused, naming the option that picks\n"
	        "                  each reading\n"
	        "  options narrow  the options narrow the readings, and never force one that\n"
	        "                  does not fit every line\n"
	        "  missing values  an empty field or cell (an empty line between outcomes\n"
	        "                  too), NA, TRUE, FALSE or an error cell (#N/A, #DIV/0!, ...)\n"
	        "                  is bad input, never dropped, and never a column's name\n"
	        "  thousands       a number with a thousands separator (1,234.50, 1 234,5)\n"
	        "                  is refused\n"
	        "  numbers         any form strtod reads (1, -2.5e3, 0x1p-4, inf, nan) and\n"
	        "                  the older Microsoft spellings (1.#INF, -1.#IND), in double\n"
	        "                  quotes too, each rounded once to single precision\n"
	        "  comments        # starts one where a number could start, never inside one\n"
	        "  encodings       UTF-8 (a byte-order mark or none), UTF-16 with a\n"
	        "                  byte-order mark, a doubled mark too\n"
	        "  line ends       LF, CRLF, or CR alone (Excel for Mac), mixed too\n"
	        "\n"
	        "Spreadsheets and programs' files:\n"
	        "  a header and a column named outcome (trial,outcome then 1,0.5 ...):\n"
	        "    tavro-summary --header --column outcome data.csv\n"
	        "  the same from a European sheet (trial;outcome then 1;0,5 ...):\n"
	        "    tavro-summary --header --column outcome data.csv\n"
	        "  no header, the outcomes in the second column (tabs, blanks, commas):\n"
	        "    tavro-summary --column 2 data.txt\n"
	        "  R's write(x, f) or cat(x, file = f), a row of a sheet:\n"
	        "    tavro-summary --list x.txt\n"
	        "\n"
	        "The default is the " TAVRO_LIBRARY_NAME " beside tavro-summary"
#ifndef _WIN32
	        ", else the one in\n../lib from it (an installed tree, as the release tarball unpacks)"
#endif
	        ".\nThis copy loads: %s\n"
	        "\n"
	        "More than 5000 outcomes are passed on as they are: the library answers\n"
	        "OVERLIMIT_RESULT, and a note on standard error says so. No outcome at all is\n"
	        "a count of 0 (with one zero in the buffer, since MIN and MAX read element 0),\n"
	        "after a note on standard error that no outcomes were read.\n"
	        "\n"
	        "STDEV meets a square-root domain error with fewer than two outcomes, a\n"
	        "variance made negative by cancellation, an inf or -inf among the outcomes, or\n"
	        "a NaN with its sign bit set (-nan) as their first NaN; a first NaN without it\n"
	        "is what STDEV gives, with no error. The domain error shows the library's error\n"
	        "box, and the run waits until it is dismissed: on Windows a message box; on\n"
	        "Linux a line on standard error that waits for Enter on the controlling\n"
	        "terminal whenever the process has one (a pipeline started from a terminal\n"
	        "has one too). With --dismiss-box the run never waits.\n"
	        "\n"
	        "Exit status: 0 done; 2 bad input or usage (the file, the line and the text or\n"
	        "the field are named, nothing is printed on standard output); 3 the library\n"
	        "cannot be loaded or lacks an export; 1 the output cannot be written.\n",
	        default_library);
}

// Appends the file's outcomes; returns 0, or an exit status after saying why.
int read_file(const char *file, bool f32, const tavro::text_layout &layout, std::vector<float> &outcomes)
{
	// The error text already says what went wrong with the file; only the program's name is put in
	// front of it.
	const tavro::result<std::vector<float>> r = tavro::read_file(file, f32, layout);
	if (!r) {
		tavro::print(stderr, "tavro-summary: %s\n", r.error().c_str());
		return BAD_INPUT;
	}
	// Reached only when the whole file was read, so a refused file adds nothing. Appending keeps
	// the order of the files and of the values within each.
	outcomes.insert(outcomes.end(), r->begin(), r->end());
	return 0;
}

// One statistic's answer. From here on the plain name result means this struct within the
// namespace, so the library's template has to be written tavro::result.
struct result {
	const char *name;
	// Kept as a pattern and not as a double: a NaN never compares equal to anything, itself
	// included, while its bits can be compared, named and printed exactly.
	std::uint64_t bits;
};

// What each statistic gives for the outcomes, with `count` as its count
// (the outcomes hold at least one element, which MIN and MAX always read).
std::array<result, TAVRO_NSTATS> call_stats(const library_api &api, std::span<const float> outcomes, std::int32_t count)
{
	// Starts uninitialised; the loop fills every slot. The slots follow the order of stat_names
	// and api.stat, which must agree, and call_stats_dismissing relies on STDEV being the last.
	std::array<result, TAVRO_NSTATS> results;
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		double value;
		// The exports take everything by address and answer through the first pointer. The count
		// they see is this function's own copy, so the caller's count stays as it was whatever a
		// call does.
		api.stat[s](&value, outcomes.data(), &count);
		results[s] = {stat_names[s], std::bit_cast<std::uint64_t>(value)};
	}
	return results;
}

#ifndef _WIN32
// The library waits for Enter on the controlling terminal, when the process
// has one; with --dismiss-box the process gives its terminal up before the
// calls, so the box is its line on standard error alone, as in any process
// without a terminal. Only a session leader's giving up hangs up its
// foreground process group, which is then this process: it ignores that
// SIGHUP.
void give_up_terminal()
{
	// Opening /dev/tty fails when the process has no controlling terminal, which makes it the test
	// for one. O_NOCTTY keeps the open itself from acquiring a terminal.
	const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (tty < 0)
		return; // none to give up
	// A session leader is the process whose id is also its session's id. In that case alone SIGHUP
	// is set aside around the ioctl.
	const bool leader = getsid(0) == getpid();
	// hangup receives the disposition that was in force, so that the second sigaction can put it
	// back.
	struct sigaction ignore = {}, hangup = {};
	ignore.sa_handler = SIG_IGN;
	if (leader)
		sigaction(SIGHUP, &ignore, &hangup);
	// Detaches the process from its controlling terminal for the rest of the run; the open
	// descriptor is needed for this, so it is closed only afterwards.
	const bool given_up = ioctl(tty, TIOCNOTTY) == 0;
	// Saved at once, because sigaction and close may change errno before the message is printed.
	// It means something only when given_up is false.
	const int error = errno;
	if (leader)
		sigaction(SIGHUP, &hangup, nullptr);
	close(tty);
	if (!given_up)
		tavro::print(stderr, "tavro-summary: cannot give up the terminal (%s): an error box will wait for Enter\n",
		             std::strerror(error));
}
#endif

// call_stats with every error box the calls raise dismissed at once, and
// told on standard error.
std::array<result, TAVRO_NSTATS> call_stats_dismissing(const library_api &api, std::span<const float> outcomes,
                                                      std::int32_t count)
{
#ifndef _WIN32
	// Has to come before the first call into the library: a box raised while the terminal is still
	// held would wait for Enter.
	give_up_terminal();
#endif
	// Declared outside the block so that the boxes and the results outlive the watch.
	std::vector<seen_box> boxes;
	std::array<result, TAVRO_NSTATS> results;
	{
		// The watch spans just the library calls. It must exist before the first of them, and it
		// is gone before the messages below are printed.
		box_watch watch;
		results = call_stats(api, outcomes, count);
		// Taken after the last call, so that a box raised by STDEV, which comes last, is in the
		// list too.
		boxes = watch.finish();
	}
	for (const seen_box &box : boxes)
		tavro::print(stderr, "tavro-summary: error box shown and dismissed: \"%s\", captioned \"%s\"\n",
		             box.text.c_str(), box.caption.c_str());
	// results.back() is STDEV. Its domain error should come with a box, so the answer without one
	// is worth a note; the test is on bits because comparing NaN values would always be false.
	if (boxes.empty() && results.back().bits == tavro::DOMAIN_NAN_BITS)
		tavro::print(stderr, "tavro-summary: STDEV answered DOMAIN_NAN, but no error box was seen%s\n",
#ifdef _WIN32
		             " (no display to show it on?)"
#else
		             ""
#endif
		);
	return results;
}

// Prints one line per statistic: name, decimal, pattern and, where the pattern has one, its name.
void print_table(std::int32_t count, std::int32_t limit, std::span<const result> results)
{
	// The label column is 13 wide, one more than MAXNUMTRIALS needs, so the values line up under
	// each other.
	tavro::print(stdout, "%-13s %d\n", "outcomes", static_cast<int>(count));
	tavro::print(stdout, "%-13s %d\n", "MAXNUMTRIALS", static_cast<int>(limit));
	for (const result &r : results) {
		// The decimal is made from the same bits that are printed beside it, so the two cannot
		// disagree.
		const std::string text = tavro::shortest_decimal(std::bit_cast<double>(r.bits));
		// Copied into a string because result_name gives a view, which need not end in the zero
		// that %s looks for.
		const std::string known(tavro::result_name(r.bits));
		// 24 columns hold even a double with 17 digits, a sign and a three-digit exponent, such as
		// -2.2250738585072014e-308. The cast is for %llX, since std::uint64_t is not unsigned long
		// long on every platform.
		tavro::print(stdout, "%-13s %-24s 0x%016llX%s%s\n", r.name, text.c_str(), static_cast<unsigned long long>(r.bits),
		            known.empty() ? "" : "  ", known.c_str());
	}
}

// JSON has no inf or nan: "value" is then null, and "text" says which.
void print_json(std::int32_t count, std::int32_t limit, std::span<const result> results)
{
	// Leaves the object open after two members; this is why each statistic below can start with a
	// comma, and why the closing brace comes after the loop.
	tavro::print(stdout, "{\"outcomes\": %d, \"MAXNUMTRIALS\": %d", static_cast<int>(count), static_cast<int>(limit));
	for (const result &r : results) {
		const std::string text = tavro::shortest_decimal(std::bit_cast<double>(r.bits));
		// The mask picks the 11 exponent bits, which are all ones only in inf and NaN. For 1.0,
		// 0x3FF0000000000000, the masked value differs from the mask, so it is finite; for inf,
		// 0x7FF0000000000000, it is equal.
		const bool finite = (r.bits & 0x7FF0000000000000ull) != 0x7FF0000000000000ull;
		const std::string_view known = tavro::result_name(r.bits);
		// Either the bare word null or a quoted string, so the quotes belong to the value here and
		// not to the format below.
		std::string name = "null";
		if (!known.empty())
			name.assign("\"").append(known).append("\"");
		// The texts go in without any JSON escaping, so statistic names, decimals and result names
		// must hold no quotes, backslashes or control characters.
		tavro::print(stdout, ", \"%s\": {\"value\": %s, \"text\": \"%s\", \"bits\": \"0x%016llX\", \"name\": %s}", r.name,
		            finite ? text.c_str() : "null", text.c_str(), static_cast<unsigned long long>(r.bits), name.c_str());
	}
	tavro::print(stdout, "}\n");
}

// The library tavro-summary loads when told none, as the help shows it.
std::string default_library_path()
{
	// An empty string stands for a default that cannot be worked out; both the help and the
	// loading step test for it.
	return tavro::default_library().value_or("");
}

// --library NAME: a name of an existing file means that file. The loaders
// would look a bare name up on their own (dlopen on the search path,
// LoadLibraryW beside the program first), never in the current folder.
std::string library_file(const char *name)
{
#ifdef _WIN32
	// The name is UTF-8, so it is widened for the W call. A folder of that name does not count as
	// the library, and a file is turned into a full path, which LoadLibraryW does not search for.
	const DWORD attributes = GetFileAttributesW(tavro::widen(name).c_str());
	if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
		return tavro::full_path(name);
#else
	// dlopen takes a name with a slash as a path and searches for one without. So an existing x.so
	// becomes ./x.so, while lib/x.so already is a path and needs no change.
	if (!std::strchr(name, '/') && access(name, F_OK) == 0)
		return std::string("./") + name;
#endif
	// A name that matches no file is passed on untouched for the loader to look up.
	return name;
}

// --column N (from 1) or NAME; --delimiter , ; \t or a tab.
bool set_column(const char *value, tavro::text_layout &layout)
{
	// One character that is not a digit makes the whole value a name: outcome, 2a and -1 are
	// names, 2 is a number. An empty value passes this test and goes on to the number.
	const std::string_view v = value;
	if (v.find_first_not_of("0123456789") != std::string_view::npos) {
		layout.column_name = value;
		return true;
	}
	const std::optional<std::size_t> n = tavro::parse_number<std::size_t>(v);
	// An optional without a value is not equal to 0, so a value that could not be parsed does not
	// become a name here.
	if (n == 0) {
		layout.column_name = value; // no column 0: pandas names its Series' column so
		return true;
	}
	// No parsed value turns into 0, which is not a valid column, so the caller prints its message;
	// 2 is stored as 2 and accepted.
	layout.column = n.value_or(0);
	return layout.column > 0;
}

// Stores the separator as a single character. The two characters \t and the word tab stand for a
// real tab, which is awkward to type in a shell; anything else, such as an empty value or two
// separators, is refused and leaves the layout unchanged.
bool set_delimiter(std::string_view v, tavro::text_layout &layout)
{
	if (v == "," || v == ";" || v == "\t")
		layout.delimiter = v[0];
	else if (v == "\\t" || v == "tab")
		layout.delimiter = '\t';
	else
		return false;
	return true;
}
#ifdef _WIN32
// Why the library named will not load, in words, before the loader is
// asked: "" when it may. A bare name not in the current folder is looked
// for where LoadLibraryW looks.
std::string library_refusal(const std::string &library)
{
	// Stays the name as given unless the search below finds a file for it.
	std::string path = library;
	const std::wstring wide = tavro::widen(library);
	wchar_t found[32768];
	// SearchPathW returns 0 when it finds nothing, and the size it would need when the buffer is
	// too short. Only a result between the two is the length of a path in found.
	const DWORD n = SearchPathW(nullptr, wide.c_str(), nullptr, std::size(found), found, nullptr);
	if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES && n > 0 && n < std::size(found))
		path = tavro::narrow(std::wstring_view(found, n));
	// Both the path found and the name the user gave are passed.
	return tavro::read_dll(path, library, tavro::dll_use::loading).error();
}
#endif

// Runs in a fixed order: options, checks, input, library, calls, output. Apart from help and
// version, standard output is first written once all results are in hand, so a run refused earlier
// leaves it empty.
int summarise(int argc, char **argv)
{
	std::string library;
	bool json = false, f32 = false, dismiss_box = false;
	tavro::text_layout layout;
	bool layout_given = false;
	std::vector<const char *> files;
	tavro::command_line cl(argc, argv);
	// Settled before the option loop, and no library is loaded for it. Help or version given
	// together with something else is refused.
	if (const auto request = cl.help_or_version()) {
		if (request->beside) {
			tavro::print(stderr, "tavro-summary: %s (see tavro-summary --help)\n", tavro::takes_nothing_else(*request).c_str());
			return BAD_INPUT;
		} else if (request->option == "--version") {
			tavro::print(stdout, "tavro-summary %s\nbuilt from commit %s\n", TAVRO32_VERSION, TAVRO32_COMMIT);
			return 0;
		}
		const std::string fallback = default_library_path();
		usage(stdout, fallback.empty() ? "(its own folder cannot be found)" : fallback.c_str());
		return 0;
	}
	// Options may come in any order, so whatever depends on two of them is checked after the loop.
	while (cl.next()) {
		if (cl.is("--dismiss-box")) {
			dismiss_box = true;
		} else if (cl.is("--json")) {
			json = true;
		} else if (cl.is("--f32")) {
			f32 = true;
		} else if (cl.is("--header")) {
			// layout_given records that some option about text was used, for the check against
			// --f32 below.
			layout.header = layout_given = true;
		} else if (cl.is("--list")) {
			layout.list = layout_given = true;
		} else if (cl.is("--decimal-comma")) {
			layout.decimal_comma = layout_given = true;
		} else if (cl.names("--column")) {
			const auto value = cl.value("--column", false);
			// set_column takes a C string, so the view must run to the end of its argument, where
			// the terminating zero is.
			if (!value || !set_column(value->data(), layout)) {
				tavro::print(stderr, "tavro-summary: --column needs a column's number, from 1, or its name\n");
				return BAD_INPUT;
			}
			layout_given = true;
		} else if (cl.names("--delimiter")) {
			const auto value = cl.value("--delimiter", false);
			if (!value || !set_delimiter(*value, layout)) {
				tavro::print(stderr, "tavro-summary: --delimiter takes , or ; or \\t (a tab)\n");
				return BAD_INPUT;
			}
			layout_given = true;
		} else if (cl.names("--library") && cl.arg() != "--library=") {
			// The bare argument --library= is kept out by the condition and goes on to the
			// branches below.
			const auto value = cl.value("--library", false);
			if (!value) {
				tavro::print(stderr, "tavro-summary: --library needs a PATH\n");
				return BAD_INPUT;
			}
			// Repeating the option replaces the earlier library; the name is resolved against the
			// current folder here.
			library = library_file(value->data());
		} else if (cl.option()) {
			tavro::print(stderr, "tavro-summary: unknown option %s (see tavro-summary --help)\n", cl.c_arg());
			return BAD_INPUT;
		} else {
			files.push_back(cl.c_arg());
		}
	}
	if (files.empty())
		files.push_back("-");
	if (f32 && layout_given) {
		tavro::print(stderr, "tavro-summary: --header, --column, --delimiter, --decimal-comma and --list read "
		                     "text, not --f32's binary32\n");
		return BAD_INPUT;
	}
	// Done before any file is opened, so options that cannot go together are reported whatever the
	// files hold.
	if (const tavro::result<> checked = tavro::check_layout(layout); !checked) {
		tavro::print(stderr, "tavro-summary: %s\n", checked.error().c_str());
		return BAD_INPUT;
	}

	std::vector<float> outcomes;
	// Stops at the first file that fails and returns its status; outcomes gathered from earlier
	// files are then not used.
	for (const char *file : files)
		if (int status = read_file(file, f32, layout, outcomes))
			return status;
	if (outcomes.empty())
		tavro::print(stderr, "tavro-summary: note: no outcomes were read, so the count is 0\n");
	// Must come before the cast below: 2147483648 outcomes would otherwise turn into a negative
	// count.
	if (outcomes.size() > static_cast<std::size_t>(INT32_MAX)) {
		tavro::print(stderr, "tavro-summary: %zu outcomes is more than a 32-bit count can hold\n", outcomes.size());
		return BAD_INPUT;
	}
	// Taken before the placeholder is added, so empty input gives a count of 0 with a buffer of
	// one element.
	std::int32_t count = static_cast<std::int32_t>(outcomes.size());
	// MIN and MAX read element 0 whatever the count: no input still gets a
	// one-element buffer.
	if (outcomes.empty())
		outcomes.push_back(0.0f);

	// The same default as the help shows; failing to find it is an error of the library, not of
	// the input.
	if (library.empty()) {
		library = default_library_path();
		if (library.empty()) {
			tavro::print(stderr, "tavro-summary: cannot find the folder tavro-summary is in, to load %s from\n",
			             TAVRO_LIBRARY_NAME);
			return BAD_LIBRARY;
		}
	}
#ifdef _WIN32
	// A library that will not load is reported here, not in a dialog.
	SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
	// Asked first so that a library that cannot be used gets a message in words and the loader is
	// not called.
	if (const std::string refusal = library_refusal(library); !refusal.empty()) {
		tavro::print(stderr, "tavro-summary: %s\n", refusal.c_str());
		return BAD_LIBRARY;
	}
#endif
	tavro::result<library_api> opened = open_library(library);
	if (!opened) {
		tavro::print(stderr, "tavro-summary: %s\n", opened.error().c_str());
		return BAD_LIBRARY;
	}
	// A reference into opened, not a copy; it must not be used to call an export once
	// close_library has run.
	library_api &api = *opened;

	// The limit comes from the loaded library itself. If it is 5000, then 5001 outcomes print the
	// note and 5000 do not; the calls are made either way.
	const std::int32_t limit = api.maxnumtrials();
	if (count > limit)
		tavro::print(stderr,
		             "tavro-summary: note: %d outcomes exceed the trial limit of %d (MAXNUMTRIALS); "
		             "the library answers OVERLIMIT_RESULT\n",
		             static_cast<int>(count), static_cast<int>(limit));
	const std::array<result, TAVRO_NSTATS> results =
		dismiss_box ? call_stats_dismissing(api, outcomes, count) : call_stats(api, outcomes, count);
	// Safe to do before printing, because the results hold copied bits and names from this
	// program's own table.
	close_library(api);

	if (json)
		print_json(count, limit, results);
	else
		print_table(count, limit, results);
	// Output is buffered, so a full disk may show only at the flush; ferror also catches a write
	// that failed earlier. Without this check a truncated result would end with status 0.
	if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
		tavro::print(stderr, "tavro-summary: cannot write the output: %s\n", std::strerror(errno));
		return CANNOT_WRITE;
	}
	return 0;
}

} // namespace

// Both entry points lead here. The floating-point environment is set first, so reading the input
// and calling the library both run under it.
int main_utf8(int argc, char **argv)
{
	// The library is called as a Windows host calls it.
	fp_windows_default();
	try {
		return summarise(argc, argv);
	} catch (const std::bad_alloc &) {
		// Reading very many outcomes can exhaust memory; the run then ends with a message and
		// status 2 instead of an uncaught exception.
		tavro::print(stderr, "tavro-summary: out of memory\n");
		return BAD_INPUT;
	}
}

#ifdef _WIN32
// The arguments as Windows has them, UTF-16, every name as UTF-8 from here
// on (utf8_io.h): a name outside the ANSI code page is not lost.
int wmain(int argc, wchar_t **wargv)
{
	// Converts the arguments, runs main_utf8 on them and passes its exit status back.
	return tavro::with_utf8_arguments(argc, wargv, main_utf8);
}
#else
int main(int argc, char **argv)
{
	// The arguments are handed on as the system gives them, with no conversion.
	return main_utf8(argc, argv);
}
#endif
