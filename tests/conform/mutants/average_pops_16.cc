// Broken on purpose: AVERAGE as a stdcall function of four arguments, so
// that it pops 16 bytes where its callers pushed 12. Exported by
// average_pops_16.def.
#define AVERAGE AVERAGE_declared_with_three // keep the header's prototype aside
#include "arith.h"
#include "limit.h"
#undef AVERAGE

extern "C" void __stdcall AVERAGE(double *result, const float *outcomes, const std::int32_t *count, int)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	float sum = 0.0f;
	for (std::int32_t i = 0; i < n; i++)
		sum = tavro::add(sum, outcomes[i]);
	*result = tavro::convert(tavro::div(sum, static_cast<float>(n)));
}
