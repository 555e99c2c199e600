/* Broken on purpose: AVERAGE with a double running sum, as a careless
   port would write it. 5000 x 0.1f then averages to 0.1f itself. */
#include "limit.h"

extern "C" void TAVRO32_CALL AVERAGE(double *result, const float *outcomes, const int32_t *count)
{
	if (tavro_over_limit(result, count))
		return;

	int32_t n = *count;
	double sum = 0.0;
	for (int32_t i = 0; i < n; i++)
		sum = outcomes[i] + sum;
	*result = static_cast<double>(static_cast<float>(sum / n));
}
