/*
 * The case table: inputs and the 64-bit pattern each statistic must leave
 * in the result location. The native tests, the tests of the DLL under
 * Wine and tavro-conform all run this one table.
 */
#ifndef TAVRO_CASES_H
#define TAVRO_CASES_H

#include <array>
#include <cstddef>
#include <cstdint>

enum tavro_stat { TAVRO_AVERAGE, TAVRO_MIN, TAVRO_MAX, TAVRO_STDEV };

/* The outcome array of a case: every element is `fill` except the last
   `ntail`, which are tail[0 .. ntail-1]. */
struct tavro_outcomes {
	uint32_t fill;        /* binary32 pattern */
	int32_t ntail;
	std::array<uint32_t, 10> tail;
};

struct tavro_case {
	const char *name;
	tavro_stat stat;
	int32_t count;        /* what the count reference points at */
	int32_t length;       /* elements in the outcome array; a read past it faults */
	tavro_outcomes outcomes;
	uint64_t expect;      /* binary64 pattern of the result */
	int boxes;            /* error boxes the call shows */
};

extern const tavro_case tavro_cases[];
extern const size_t tavro_case_count;

const char *tavro_stat_name(tavro_stat stat);

/* Writes the case's `length` outcomes to out. */
void tavro_case_outcomes(const tavro_case *c, float *out);

#endif
