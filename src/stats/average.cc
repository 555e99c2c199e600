#include "arith.h"
#include "limit.h"

extern "C" void TAVRO32_CALL AVERAGE(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	// A single-precision running sum, rounded after every addition.
	float sum = 0.0f;
	for (std::int32_t i = 0; i < n; i++)
		sum = tavro::add(sum, outcomes[i]);

	// Divided in single precision too; 0/0 for a count of 0 is the default NaN.
	const float mean = tavro::div(sum, static_cast<float>(n));
	*result = tavro::convert(mean);
}
