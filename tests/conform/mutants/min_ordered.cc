/* Broken on purpose: MIN with "less than", so that an outcome unordered
   with the running minimum (a NaN) never replaces it. */
#include "limit.h"

extern "C" void TAVRO32_CALL MIN(double *result, const float *outcomes, const int32_t *count)
{
	if (tavro_over_limit(result, count))
		return;

	int32_t n = *count;
	*result = static_cast<double>(outcomes[0]);
	for (int32_t i = 1; i < n; i++) {
		double x = static_cast<double>(outcomes[i]);
		if (x < *result)
			*result = x;
	}
}
