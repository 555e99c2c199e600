// Prints the shared case table as JSON, for the Python package's tests:
//
//   {"cases": [{"name": "...", "stat": "AVERAGE", "count": 10,
//               "outcomes": [[bits, repeat], ...], "expect": "0x...", "boxes": 0}, ...]}
//
// The outcomes are the case's binary32 patterns in runs of equal ones; the
// expected result is the 64-bit pattern in hex.
#include <cinttypes>
#include <cstdio>

#include "harness/case_runs.h"

using namespace tavro;

namespace {

void print_string(const char *text)
{
	std::putchar('"');
	for (const char *p = text; *p; ++p) {
		unsigned char c = static_cast<unsigned char>(*p);
		if (c == '"' || c == '\\')
			std::printf("\\%c", c);
		else if (c < 0x20)
			std::printf("\\u%04x", c);
		else
			std::putchar(c);
	}
	std::putchar('"');
}

void print_runs(const table_case &c)
{
	std::putchar('[');
	const char *comma = "";
	for (const outcome_run &run : outcome_runs(c)) {
		std::printf("%s[%" PRIu32 ", %zu]", comma, run.bits, run.repeat);
		comma = ", ";
	}
	std::putchar(']');
}

} // namespace

int main()
{
	std::printf("{\"cases\": [\n");
	for (size_t k = 0; k < case_count; ++k) {
		const table_case &c = case_table[k];
		std::printf("  {\"name\": ");
		print_string(c.name);
		std::printf(", \"stat\": ");
		print_string(stat_name(c.stat));
		std::printf(", \"count\": %" PRId32 ", \"outcomes\": ", c.count);
		print_runs(c);
		std::printf(", \"expect\": \"0x%016" PRIX64 "\", \"boxes\": %d}%s\n",
			c.expect, c.boxes, k + 1 < case_count ? "," : "");
	}
	std::printf("]}\n");
	return std::fflush(stdout) == 0 ? 0 : 1;
}
