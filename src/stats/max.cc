/*
 * Stores the largest outcome in *result, or the first outcome if that is a NaN.
 */
#include "extremes.h"
#include "limit.h"

extern "C" void TAVRO32_CALL MAX(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;
	tavro::extremes::extreme<true>(result, outcomes, *count);
}
