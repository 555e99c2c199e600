// Broken on purpose: AVERAGE keeps its running sum in the caller's first
// outcome, and so changes the caller's array. Its results are right.
#include "arith.h"
#include "limit.h"

extern "C" void TAVRO32_CALL AVERAGE(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	float sum = 0.0f;
	for (std::int32_t i = 0; i < n; i++) {
		sum = tavro::add(sum, outcomes[i]);
		if (i + 1 == n && n > 1)
			const_cast<float *>(outcomes)[0] = sum;
	}
	*result = tavro::convert(tavro::div(sum, static_cast<float>(n)));
}
