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

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "tavro32_version.h"
#include "tavro_api.h"
#include "tavro_format.h"
#include "tavro_reader.h"

namespace {

// Exit statuses.
enum { BAD_INPUT = 2, BAD_LIBRARY = 3, CANNOT_WRITE = 1 };

void usage(std::FILE *to)
{
	std::fprintf(to,
	        "usage: tavro-summary [--json] [--f32] [--library PATH] [FILE...]\n"
	        "       tavro-summary --help | --version\n"
	        "\n"
	        "Reads outcomes from the FILEs in turn, or from standard input when there is\n"
	        "none or a FILE is -, loads the tavro32 library the way a host does and prints\n"
	        "the count, MAXNUMTRIALS, and what AVERAGE, MIN, MAX and STDEV give: each value\n"
	        "as the shortest decimal that reads back to it and as its 64-bit pattern, with\n"
	        "OVERLIMIT_RESULT and DOMAIN_NAN named where they come back.\n"
	        "\n"
	        "Input is text: numbers separated by blanks or by a comma, on as many lines as\n"
	        "you like, in any form strtod reads (1, -2.5e3, 0x1p-4, inf, nan, ...). Blank\n"
	        "lines and lines whose first non-blank character is # are ignored. A missing\n"
	        "number is bad input: nothing between two commas, or a comma that starts a\n"
	        "line. A comma that ends a line ends its last number and is accepted, as\n"
	        "spreadsheets and loops that print \"x,\" write it. Each number is rounded to\n"
	        "single precision once, as a host storing it in a float would: beyond the\n"
	        "float range it becomes inf or -inf, below it a subnormal or a zero.\n"
	        "\n"
	        "  --f32           the FILEs hold raw little-endian binary32 values instead\n"
	        "  --json          print one JSON object instead of the table\n"
	        "  --library PATH  load this library instead of " TAVRO_LIBRARY_NAME " beside\n"
	        "                  tavro-summary\n"
	        "\n"
	        "More than 5000 outcomes are passed on as they are: the library answers\n"
	        "OVERLIMIT_RESULT, and a note on standard error says so. No outcome at all is\n"
	        "a count of 0 (with one zero in the buffer, since MIN and MAX read element 0).\n"
	        "\n"
	        "A square-root domain error in STDEV (fewer than two outcomes, or a variance\n"
	        "made negative by cancellation) shows the library's error box, and the run\n"
	        "waits until it is dismissed: on Windows a message box; on Linux a line on\n"
	        "standard error that waits for Enter when there is a controlling terminal.\n"
	        "\n"
	        "Exit status: 0 done; 2 bad input or usage (the file, the line and the text or\n"
	        "the field are named, nothing is printed on standard output); 3 the library\n"
	        "cannot be loaded or lacks an export; 1 the output cannot be written.\n");
}

// All of a file's bytes, or an error message after "tavro-summary: ".
bool slurp(std::FILE *in, std::string_view name, std::string &bytes, std::string &error)
{
	char buf[65536];
	std::size_t got;
	while ((got = std::fread(buf, 1, sizeof buf, in)) > 0)
		bytes.append(buf, got);
	if (std::ferror(in)) {
		error = std::string(name) + ": cannot read: " + std::strerror(errno);
		return false;
	}
	return true;
}

// Appends the file's outcomes; returns 0, or an exit status after saying why.
int read_file(const char *file, bool f32, std::vector<float> &outcomes)
{
	// Binary mode everywhere: msvcrt's text mode would end a file at a
	// Ctrl-Z byte and hide a stray carriage return.
	const bool is_stdin = std::strcmp(file, "-") == 0;
	const char *name = is_stdin ? "<stdin>" : file;
	std::FILE *in = stdin;
	if (is_stdin) {
#ifdef _WIN32
		_setmode(_fileno(stdin), _O_BINARY);
#endif
	} else if (!(in = std::fopen(file, "rb"))) {
		std::fprintf(stderr, "tavro-summary: %s: cannot open: %s\n", file, std::strerror(errno));
		return BAD_INPUT;
	}
	std::string bytes, error;
	const bool read = slurp(in, name, bytes, error);
	if (!is_stdin)
		std::fclose(in);
	if (!read) {
		std::fprintf(stderr, "tavro-summary: %s\n", error.c_str());
		return BAD_INPUT;
	}
	tavro::reading r = f32 ? tavro::read_f32(bytes) : tavro::read_text(bytes);
	if (r.error) {
		std::fprintf(stderr, "tavro-summary: %s\n", tavro::describe(*r.error, name).c_str());
		return BAD_INPUT;
	}
	outcomes.insert(outcomes.end(), r.outcomes.begin(), r.outcomes.end());
	return 0;
}

struct result {
	const char *name;
	std::uint64_t bits;
};

// What each statistic gives for the outcomes, with `count` as its count
// (the outcomes hold at least one element, which MIN and MAX always read).
std::array<result, TAVRO_NSTATS> call_stats(const tavro_api &api, std::span<const float> outcomes, std::int32_t count)
{
	std::array<result, TAVRO_NSTATS> results;
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		double value;
		api.stat[s](&value, outcomes.data(), &count);
		results[s] = {tavro_export_names[1 + s], std::bit_cast<std::uint64_t>(value)};
	}
	return results;
}

void print_table(std::int32_t count, std::int32_t limit, std::span<const result> results)
{
	std::printf("%-13s %d\n", "outcomes", static_cast<int>(count));
	std::printf("%-13s %d\n", "MAXNUMTRIALS", static_cast<int>(limit));
	for (const result &r : results) {
		const std::string text = tavro::shortest_decimal(std::bit_cast<double>(r.bits));
		const std::string known(tavro::result_name(r.bits));
		std::printf("%-13s %-24s 0x%016llX%s%s\n", r.name, text.c_str(), static_cast<unsigned long long>(r.bits),
		            known.empty() ? "" : "  ", known.c_str());
	}
}

// JSON has no inf or nan: "value" is then null, and "text" says which.
void print_json(std::int32_t count, std::int32_t limit, std::span<const result> results)
{
	std::printf("{\"outcomes\": %d, \"MAXNUMTRIALS\": %d", static_cast<int>(count), static_cast<int>(limit));
	for (const result &r : results) {
		const std::string text = tavro::shortest_decimal(std::bit_cast<double>(r.bits));
		const bool finite = (r.bits & 0x7FF0000000000000ull) != 0x7FF0000000000000ull;
		const std::string_view known = tavro::result_name(r.bits);
		const std::string name = known.empty() ? "null" : "\"" + std::string(known) + "\"";
		std::printf(", \"%s\": {\"value\": %s, \"text\": \"%s\", \"bits\": \"0x%016llX\", \"name\": %s}", r.name,
		            finite ? text.c_str() : "null", text.c_str(), static_cast<unsigned long long>(r.bits), name.c_str());
	}
	std::printf("}\n");
}

int summarise(int argc, char **argv)
{
	const char *library = nullptr;
	bool json = false, f32 = false, options = true;
	std::vector<const char *> files;
	for (int i = 1; i < argc; i++) {
		const std::string_view a = argv[i];
		if (options && a == "--help") {
			usage(stdout);
			return 0;
		} else if (options && a == "--version") {
			std::printf("tavro-summary %s\n", TAVRO32_VERSION);
			return 0;
		} else if (options && a == "--json") {
			json = true;
		} else if (options && a == "--f32") {
			f32 = true;
		} else if (options && a == "--library") {
			if (i + 1 == argc) {
				std::fprintf(stderr, "tavro-summary: --library needs a PATH\n");
				return BAD_INPUT;
			}
			library = argv[++i];
		} else if (options && a.starts_with("--library=")) {
			library = argv[i] + 10;
		} else if (options && a == "--") {
			options = false;
		} else if (options && a.size() > 1 && a[0] == '-') {
			std::fprintf(stderr, "tavro-summary: unknown option %s\n", argv[i]);
			usage(stderr);
			return BAD_INPUT;
		} else {
			files.push_back(argv[i]);
		}
	}
	if (files.empty())
		files.push_back("-");

	std::vector<float> outcomes;
	for (const char *file : files)
		if (int status = read_file(file, f32, outcomes))
			return status;
	if (outcomes.size() > static_cast<std::size_t>(INT32_MAX)) {
		std::fprintf(stderr, "tavro-summary: %zu outcomes is more than a 32-bit count can hold\n", outcomes.size());
		return BAD_INPUT;
	}
	std::int32_t count = static_cast<std::int32_t>(outcomes.size());
	// MIN and MAX read element 0 whatever the count: no input still gets a
	// one-element buffer.
	if (outcomes.empty())
		outcomes.push_back(0.0f);

	char path[4096];
	if (!library) {
		if (tavro_default_library(path, sizeof path) != 0) {
			std::fprintf(stderr, "tavro-summary: cannot find the folder tavro-summary is in, to load %s from\n",
			             TAVRO_LIBRARY_NAME);
			return BAD_LIBRARY;
		}
		library = path;
	}
#ifdef _WIN32
	// A library that will not load is reported here, not in a dialog.
	SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
#endif
	tavro_api api;
	char error[512];
	if (tavro_api_open(library, &api, error, sizeof error) != 0) {
		std::fprintf(stderr, "tavro-summary: %s\n", error);
		return BAD_LIBRARY;
	}

	const std::int32_t limit = api.maxnumtrials();
	if (count > limit)
		std::fprintf(stderr,
		             "tavro-summary: note: %d outcomes exceed the trial limit of %d (MAXNUMTRIALS); "
		             "the library answers OVERLIMIT_RESULT\n",
		             static_cast<int>(count), static_cast<int>(limit));
	const std::array<result, TAVRO_NSTATS> results = call_stats(api, outcomes, count);
	tavro_api_close(&api);

	if (json)
		print_json(count, limit, results);
	else
		print_table(count, limit, results);
	if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
		std::fprintf(stderr, "tavro-summary: cannot write the output: %s\n", std::strerror(errno));
		return CANNOT_WRITE;
	}
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	try {
		return summarise(argc, argv);
	} catch (const std::bad_alloc &) {
		std::fprintf(stderr, "tavro-summary: out of memory\n");
		return BAD_INPUT;
	}
}
