#include "limit.h"

void TAVRO32_CALL AVERAGE(double *result, const float *outcomes, const int32_t *count)
{
	if (tavro_over_limit(result, count))
		return;

	int32_t n = *count;
	/* A single-precision running sum, rounded after every addition. */
	float sum = 0.0f;
	for (int32_t i = 0; i < n; i++)
		sum = outcomes[i] + sum;

	/* Divided in single precision too; 0/0 for a count of 0 is the default NaN. */
	float mean = sum / (float)n;
	*result = (double)mean;
}
