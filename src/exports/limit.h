#ifndef TAVRO32_LIMIT_H
#define TAVRO32_LIMIT_H

#include <stdint.h>
#include <string.h>

#include "tavro32.h"

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "tavro32 is bit exact: build it without fast maths"
#endif

/* 1.797693e308 rounded to binary64: 0x7FEFFFFFD7B9609A. Not DBL_MAX. */
static const uint64_t OVERLIMIT_RESULT = TAVRO32_OVERLIMIT_BITS;

/*
 * Run first by every statistic. A count above the limit stores
 * OVERLIMIT_RESULT and returns nonzero; no outcome is read on that path.
 */
static inline int tavro_over_limit(double *result, const int32_t *count)
{
	if (*count > TAVRO32_MAXNUMTRIALS) {
		memcpy(result, &OVERLIMIT_RESULT, sizeof *result);
		return 1;
	}
	return 0;
}

#endif
