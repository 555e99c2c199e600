/*
 * Writes doubles as text that reads back to the same bits, and names two special result patterns.
 * Comparing bits rather than values keeps -0 apart from 0.
 */
#include "tavro_format.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tavro32.h"

void tavro_format_double(double value, char *out, size_t size)
{
	uint64_t bits;
	memcpy(&bits, &value, sizeof bits);
	int negative = (int)(bits >> 63);
	if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) {
		int nan = (bits & 0x000FFFFFFFFFFFFFull) != 0;
		snprintf(out, size, "%s%s", negative ? "-" : "", nan ? "nan" : "inf");
		return;
	}
	/* 0.1 stops at one digit, 1.0/3 at sixteen; seventeen are enough for any finite double. */
	for (int precision = 1; precision <= 17; precision++) {
		snprintf(out, size, "%.*g", precision, value);
		double back = strtod(out, NULL);
		if (memcmp(&back, &value, sizeof back) == 0)
			return;
	}
}

const char *tavro_result_name(uint64_t bits)
{
	if (bits == TAVRO32_OVERLIMIT_BITS)
		return "OVERLIMIT_RESULT";
	if (bits == TAVRO32_DOMAIN_NAN_BITS)
		return "DOMAIN_NAN";
	return NULL;
}
