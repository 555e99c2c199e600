// Broken on purpose: MIN reads element 0 before the limit check, so an
// over-limit call with an unreadable outcome pointer faults.
#include "arith.h"
#include "limit.h"

extern "C" void TAVRO32_CALL MIN(double *result, const float *outcomes, const std::int32_t *count)
{
	const double first = tavro::widen(outcomes[0]);
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	*result = first;
	for (std::int32_t i = 1; i < n; i++) {
		const double x = tavro::widen(outcomes[i]);
		if (!(x >= *result))
			*result = x;
	}
}
