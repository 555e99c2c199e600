/*
 * A C host: linked against tavro32 (the import library libtavro32.dll.a on
 * Windows, libtavro32.so on Linux), it calls the exports directly, passing
 * the result, the outcomes and the count by reference.
 */
#include <stdio.h>
#include <string.h>

#include "tavro32.h"

static void show(const char *name, double value)
{
	unsigned long long bits;
	memcpy(&bits, &value, sizeof bits);
	printf("%-12s %12.6f  0x%016llX\n", name, value, bits);
}

int main(void)
{
	float outcomes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
	int32_t count = 10;
	double mean, low, high, sd;

	printf("%-12s %12d\n", "MAXNUMTRIALS", (int)MAXNUMTRIALS());
	AVERAGE(&mean, outcomes, &count);
	MIN(&low, outcomes, &count);
	MAX(&high, outcomes, &count);
	STDEV(&sd, outcomes, &count);
	show("AVERAGE", mean);
	show("MIN", low);
	show("MAX", high);
	show("STDEV", sd);
	return 0;
}
