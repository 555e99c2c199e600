// case_rows FILE: writes the case table as text for the hosts README.txt's
// declarations are compiled into, one case a line:
//   NAME|STAT COUNT LENGTH FILL NTAIL TAIL... EXPECT BOXES
// the patterns in hex, the outcomes as the table keeps them (LENGTH
// elements, all FILL but the last NTAIL, which are TAIL...).
#include <cinttypes>
#include <cstdio>

#include "harness/cases.h"

using namespace tavro;

int main(int argc, char **argv)
{
	std::FILE *out = argc == 2 ? std::fopen(argv[1], "w") : nullptr;
	if (!out) {
		std::fprintf(stderr, "usage: case_rows FILE (a file it can write)\n");
		return 2;
	}
	for (std::size_t i = 0; i < case_count; i++) {
		const table_case &c = case_table[i];
		std::fprintf(out, "%s|%s %" PRId32 " %" PRId32 " %08" PRIX32 " %" PRId32, c.name, stat_name(c.stat), c.count,
		            c.length, c.outcomes.fill, c.outcomes.ntail);
		for (std::int32_t k = 0; k < c.outcomes.ntail; k++)
			std::fprintf(out, " %08" PRIX32, c.outcomes.tail[static_cast<std::size_t>(k)]);
		std::fprintf(out, " %016" PRIX64 " %d\n", c.expect, c.boxes);
	}
	return std::fclose(out) == 0 ? 0 : 1;
}
