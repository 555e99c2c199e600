#include "arith.h"
#include "limit.h"

extern "C" void TAVRO32_CALL MAX(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	// Element 0 is read whatever the count; the running maximum lives in *result.
	*result = tavro::widen(outcomes[0]);
	for (std::int32_t i = 1; i < n; i++) {
		const double x = tavro::widen(outcomes[i]);
		// Strictly greater: an unordered outcome, or an equal one, never replaces.
		if (x > *result) [[unlikely]]
			*result = x;
	}
}
