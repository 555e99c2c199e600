// The trial limit and the check every statistic runs before anything else.
#ifndef TAVRO32_LIMIT_H
#define TAVRO32_LIMIT_H

#include <cstdint>
#include <limits>

#include "tavro32_contract.h"

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "tavro32 is bit exact: build it without fast maths"
#endif

namespace tavro {

// The results are defined on IEEE binary32 outcomes, binary64 results and
// 32-bit counts, each passed by reference.
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4);
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8);
static_assert(sizeof(std::int32_t) == 4 && sizeof(double *) == sizeof(void *));

// Run first by every statistic. A count above the limit stores
// OVERLIMIT_RESULT and returns true; no outcome is read on that path.
inline bool over_limit(double *result, const std::int32_t *count) noexcept
{
	if (*count > TRIAL_LIMIT) {
		*result = OVERLIMIT_RESULT;
		return true;
	}
	return false;
}

} // namespace tavro

#endif
