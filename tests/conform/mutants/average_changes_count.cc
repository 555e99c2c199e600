// Broken on purpose: AVERAGE gives the right result, then writes 0 to the
// caller's count.
#include "arith.h"
#include "limit.h"

extern "C" void TAVRO32_CALL AVERAGE(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	float sum = 0.0f;
	for (std::int32_t i = 0; i < n; i++)
		sum = tavro::add(sum, outcomes[i]);
	*result = tavro::convert(tavro::div(sum, static_cast<float>(n)));
	*const_cast<std::int32_t *>(count) = 0;
}
