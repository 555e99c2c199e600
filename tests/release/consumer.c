/*
 * A user's program: it includes tavro32.h and calls the exports directly,
 * linked against the released library (the import library on Windows).
 * Every result is printed as its 64-bit pattern.
 */
#include <stdio.h>
#include <string.h>

#include "tavro32.h"

static float many[TAVRO32_MAXNUMTRIALS + 1];

static void show(const char *what, double result)
{
	uint64_t bits;
	memcpy(&bits, &result, sizeof bits);
	/* Two halves: msvcrt's printf may not know %llX. */
	printf("%-22s 0x%08lX%08lX\n", what, (unsigned long)(bits >> 32), (unsigned long)(bits & 0xFFFFFFFFu));
}

int main(void)
{
	const float three[3] = {3.0f, 1.0f, 2.0f};
	const float two[2] = {-1.5f, 2.5f};
	int32_t n = 3;
	double r;

	printf("%-22s %ld\n", "MAXNUMTRIALS", (long)MAXNUMTRIALS());
	AVERAGE(&r, three, &n);
	show("AVERAGE 3 1 2", r);
	MIN(&r, three, &n);
	show("MIN 3 1 2", r);
	MAX(&r, three, &n);
	show("MAX 3 1 2", r);
	STDEV(&r, three, &n);
	show("STDEV 3 1 2", r);

	n = 2;
	STDEV(&r, two, &n);
	show("STDEV -1.5 2.5", r);

	for (int i = 0; i < TAVRO32_MAXNUMTRIALS; i++)
		many[i] = 0.1f;
	n = TAVRO32_MAXNUMTRIALS;
	AVERAGE(&r, many, &n);
	show("AVERAGE 5000 x 0.1f", r);

	n = TAVRO32_MAXNUMTRIALS + 1;
	AVERAGE(&r, many, &n);
	show("AVERAGE over the limit", r);
	STDEV(&r, many, &n);
	show("STDEV over the limit", r);
	return 0;
}
