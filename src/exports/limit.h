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
//
// The result goes out in one 64-bit store. Compilers for i686 write a
// double constant as two 32-bit immediates, and a host that reads the
// result at once then waits until the two are put together (a few
// nanoseconds, longer than the whole call); from an SSE register it is one
// store. The x87 build keeps the two halves: moving the bits through the
// x87 unit would need its stack, for a path no one times.
inline bool over_limit(double *result, const std::int32_t *count) noexcept
{
	if (*count > TRIAL_LIMIT) {
		double value = OVERLIMIT_RESULT;
#if defined(__i386__) && defined(__SSE2_MATH__)
		asm("" : "+x"(value));
#endif
		*result = value;
		return true;
	}
	return false;
}

} // namespace tavro

#endif
