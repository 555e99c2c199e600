/*
 * Presets a result double with a marker pattern, calls a statistic on it and returns its bits.
 */
#include "harness/run_case.h"

#include <cstring>

namespace tavro {

uint64_t call_stat(tavro32_stat_fn fn, const float *outcomes, int32_t count)
{
	uint64_t bits = TAVRO_UNWRITTEN;
	double result;
	std::memcpy(&result, &bits, sizeof result);
	fn(&result, outcomes, &count);
	std::memcpy(&bits, &result, sizeof bits);
	return bits;
}

} // namespace tavro
