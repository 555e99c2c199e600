// Prints the shared case table for the R package's tests, one case a line,
// tab-separated under a header line:
//
//   name  stat  count  length  expect  boxes  outcomes
//
// expect is the result's 64-bit pattern in hex; outcomes are the case's
// binary32 patterns in hex, in runs of equal ones, "BITS*REPEAT" separated
// by commas (empty for none). Base R reads it with read.delim.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "harness/case_runs.h"

using namespace tavro;

int main()
{
	std::printf("name\tstat\tcount\tlength\texpect\tboxes\toutcomes\n");
	for (size_t k = 0; k < case_count; ++k) {
		const table_case &c = case_table[k];
		if (std::strpbrk(c.name, "\t\n")) {
			std::fprintf(stderr, "export-cases: the name of case %zu holds a tab or a newline\n", k);
			return 1;
		}
		std::printf("%s\t%s\t%" PRId32 "\t%" PRId32 "\t%016" PRIX64 "\t%d\t", c.name, stat_name(c.stat), c.count,
			c.length, c.expect, c.boxes);
		const char *comma = "";
		for (const outcome_run &run : outcome_runs(c)) {
			std::printf("%s%08" PRIX32 "*%zu", comma, run.bits, run.repeat);
			comma = ",";
		}
		std::printf("\n");
	}
	return std::fflush(stdout) == 0 ? 0 : 1;
}
