// Broken on purpose: AVERAGE sets SSE rounding toward zero for its sum and
// leaves it so, changing the caller's MXCSR.
#include "arith.h"
#include "limit.h"

extern "C" void TAVRO32_CALL AVERAGE(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	unsigned mxcsr;
	asm volatile("stmxcsr %0" : "=m"(mxcsr));
	mxcsr |= 0x6000u; // RC = toward zero
	asm volatile("ldmxcsr %0" : : "m"(mxcsr));
	const std::int32_t n = *count;
	float sum = 0.0f;
	for (std::int32_t i = 0; i < n; i++)
		sum = tavro::add(sum, outcomes[i]);
	*result = tavro::convert(tavro::div(sum, static_cast<float>(n)));
}
