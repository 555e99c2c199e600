#include "limit.h"

void TAVRO32_CALL MAX(double *result, const float *outcomes, const int32_t *count)
{
	if (tavro_over_limit(result, count))
		return;

	int32_t n = *count;
	/* Element 0 is read whatever the count; the running maximum lives in *result. */
	*result = (double)outcomes[0];
	for (int32_t i = 1; i < n; i++) {
		double x = (double)outcomes[i];
		/* Strictly greater: an unordered outcome, or an equal one, never replaces.
		   A replacement is rare: its store is laid out of line. */
		if (__builtin_expect(x > *result, 0))
			*result = x;
	}
}
