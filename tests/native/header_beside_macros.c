/*
 * A host that includes <sys/param.h>, whose MIN and MAX are function-like
 * macros, before tavro32.h: the header still declares the exports, and the
 * host calls them as (MIN)(...) and (MAX)(...), which no macro expands.
 * Built as C and as C++.
 */
#include <sys/param.h>

#include <stdio.h>
#include <string.h>

#include "tavro32.h"

#if !defined(MIN) || !defined(MAX)
#error "<sys/param.h> was expected to define MIN and MAX"
#endif

static int check(const char *what, double got, unsigned long long want)
{
	unsigned long long bits;
	memcpy(&bits, &got, sizeof bits);
	if (bits == want)
		return 0;
	printf("%s: expected 0x%016llX, got 0x%016llX\n", what, want, bits);
	return 1;
}

int main(void)
{
	float outcomes[3] = {3.0f, 1.0f, 2.0f};
	int32_t count = 3;
	double low, high, mean;
	int failed = 0;

	(MIN)(&low, outcomes, &count);
	(MAX)(&high, outcomes, &count);
	AVERAGE(&mean, outcomes, &count);
	failed += check("(MIN)", low, 0x3FF0000000000000ull);
	failed += check("(MAX)", high, 0x4008000000000000ull);
	failed += check("AVERAGE", mean, 0x4000000000000000ull);
	/* The macros themselves still work. */
	if (MIN(4, 5) != 4 || MAX(4, 5) != 5) {
		printf("the macros from <sys/param.h> no longer work\n");
		failed++;
	}
	if (!failed)
		printf("ok\n");
	return failed != 0;
}
