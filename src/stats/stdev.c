#include "limit.h"
#include "mathreport.h"

void TAVRO32_CALL STDEV(double *result, const float *outcomes, const int32_t *count)
{
	if (tavro_over_limit(result, count))
		return;

	int32_t n = *count;
	/* One pass of raw sums in double; x*x of a widened float is exact. */
	double s1 = 0.0, s2 = 0.0;
	for (int32_t i = 0; i < n; i++) {
		double x = (double)outcomes[i];
		s1 = s1 + x;
		s2 = s2 + x * x;
	}

	/* The textbook numerator, its cancellation included; never fused. */
	double numerator = (double)n * s2 - s1 * s1;
	/* (n - 1) * n as a 32-bit product: wraps for negative counts. */
	int32_t product = (int32_t)(((uint32_t)n - 1u) * (uint32_t)n);
	double variance = numerator / (double)product;

	/* Written only once the root is known, after any error box is dismissed. */
	*result = tavro_guarded_sqrt(variance);
}
