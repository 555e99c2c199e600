#ifndef TAVRO32_MUTANT_LIMIT_H
#define TAVRO32_MUTANT_LIMIT_H

/* The limit check the broken statistics beside it are built with: a copy of
   the library's, working as it does, so that each mutant is broken in its
   own file only. */

#include <bit>
#include <cstdint>

#include "tavro32.h"

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "tavro32 is bit exact: build it without fast maths"
#endif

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
	if (*count > TAVRO32_MAXNUMTRIALS) [[unlikely]] {
		*result = OVERLIMIT_RESULT;
		return true;
	}
	return false;
}

} // namespace

#endif
