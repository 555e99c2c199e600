// Broken on purpose: AVERAGE as a cdecl function, leaving its 12 bytes of
// arguments on the caller's stack. Exported by average_cdecl.def.
#define AVERAGE AVERAGE_declared_stdcall // keep the header's prototype aside
#include "arith.h"
#include "limit.h"
#undef AVERAGE

extern "C" void __cdecl AVERAGE(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	float sum = 0.0f;
	for (std::int32_t i = 0; i < n; i++)
		sum = tavro::add(sum, outcomes[i]);
	const float mean = sum / static_cast<float>(n);
	*result = static_cast<double>(mean);
}
