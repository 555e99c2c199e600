#include "limit.h"

void TAVRO32_CALL MIN(double *result, const float *outcomes, const int32_t *count)
{
	if (tavro_over_limit(result, count))
		return;

	int32_t n = *count;
	/* Element 0 is read whatever the count; the running minimum lives in *result. */
	*result = (double)outcomes[0];
	for (int32_t i = 1; i < n; i++) {
		double x = (double)outcomes[i];
		/* "Not >=": an outcome unordered with the running minimum replaces it;
		   an equal one (+0.0 against -0.0) does not. A replacement is rare:
		   its store is laid out of line, off the common path. */
		if (__builtin_expect(!(x >= *result), 0))
			*result = x;
	}
}
