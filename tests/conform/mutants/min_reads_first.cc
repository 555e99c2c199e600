/* Broken on purpose: MIN reads element 0 before the limit check, so an
   over-limit call with an unreadable outcome pointer faults. */
#include "limit.h"

extern "C" void TAVRO32_CALL MIN(double *result, const float *outcomes, const int32_t *count)
{
	double first = static_cast<double>(outcomes[0]);
	if (tavro_over_limit(result, count))
		return;

	int32_t n = *count;
	*result = first;
	for (int32_t i = 1; i < n; i++) {
		double x = static_cast<double>(outcomes[i]);
		if (!(x >= *result))
			*result = x;
	}
}
