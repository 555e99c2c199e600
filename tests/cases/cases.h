/*
 * The case table: inputs and the 64-bit pattern each statistic must leave
 * in the result location. The native tests, the tests of the DLL under
 * Wine and tavro-conform all run this one table.
 */
#ifndef TAVRO_CASES_H
#define TAVRO_CASES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum tavro_stat { TAVRO_AVERAGE, TAVRO_MIN, TAVRO_MAX, TAVRO_STDEV };

struct tavro_case {
	const char *name;
	enum tavro_stat stat;
	int32_t count;        /* what the count reference points at */
	int32_t length;       /* elements in the outcome array; a read past it faults */
	uint32_t fill;        /* binary32 pattern of the leading elements ... */
	int32_t ntail;        /* ... up to the last ntail, which are tail[] */
	const uint32_t *tail;
	uint64_t expect;      /* binary64 pattern of the result */
	int boxes;            /* error boxes the call shows */
};

extern const struct tavro_case tavro_cases[];
extern const size_t tavro_case_count;

const char *tavro_stat_name(enum tavro_stat stat);

/* Writes the case's `length` outcomes to out. */
void tavro_case_outcomes(const struct tavro_case *c, float *out);

#ifdef __cplusplus
}
#endif

#endif
