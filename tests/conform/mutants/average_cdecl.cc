/* Broken on purpose: AVERAGE as a cdecl function, leaving its 12 bytes of
   arguments on the caller's stack. Exported by average_cdecl.def. */
#define AVERAGE AVERAGE_declared_stdcall /* keep the header's prototype aside */
#include "limit.h"
#undef AVERAGE

extern "C" void __cdecl AVERAGE(double *result, const float *outcomes, const int32_t *count)
{
	if (tavro_over_limit(result, count))
		return;

	int32_t n = *count;
	float sum = 0.0f;
	for (int32_t i = 0; i < n; i++)
		sum = outcomes[i] + sum;
	float mean = sum / static_cast<float>(n);
	*result = static_cast<double>(mean);
}
