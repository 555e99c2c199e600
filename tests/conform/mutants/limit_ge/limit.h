#ifndef TAVRO32_LIMIT_H
#define TAVRO32_LIMIT_H

/* Broken on purpose (found before src/exports/limit.h): the limit check
   uses >=, so a count of exactly 5000 is answered as over the limit. */

#include "tavro32.h"

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "tavro32 is bit exact: build it without fast maths"
#endif

#ifdef __cplusplus

#include <bit>
#include <cstdint>

namespace {

/* 1.797693e308 rounded to binary64: 0x7FEFFFFFD7B9609A. Not DBL_MAX. */
constexpr double OVERLIMIT_RESULT = std::bit_cast<double>(uint64_t{TAVRO32_OVERLIMIT_BITS});
static_assert(OVERLIMIT_RESULT == 1.797693e308);

/*
 * Run first by every statistic. A count above the limit stores
 * OVERLIMIT_RESULT and returns true; no outcome is read on that path.
 */
inline bool tavro_over_limit(double *result, const int32_t *count)
{
	if (*count >= TAVRO32_MAXNUMTRIALS) [[unlikely]] {
		*result = OVERLIMIT_RESULT;
		return true;
	}
	return false;
}

} // namespace

#else /* the same for the library's sources in C */

#include <stdint.h>
#include <string.h>

static const uint64_t OVERLIMIT_RESULT = TAVRO32_OVERLIMIT_BITS;

static inline int tavro_over_limit(double *result, const int32_t *count)
{
	if (*count >= TAVRO32_MAXNUMTRIALS) {
		memcpy(result, &OVERLIMIT_RESULT, sizeof *result);
		return 1;
	}
	return 0;
}

#endif

#endif
