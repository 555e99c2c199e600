// Broken on purpose: MIN with "less than", so that an outcome unordered
// with the running minimum (a NaN) never replaces it.
#include "arith.h"
#include "limit.h"

extern "C" void TAVRO32_CALL MIN(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	*result = tavro::widen(outcomes[0]);
	for (std::int32_t i = 1; i < n; i++) {
		const double x = tavro::widen(outcomes[i]);
		if (x < *result)
			*result = x;
	}
}
