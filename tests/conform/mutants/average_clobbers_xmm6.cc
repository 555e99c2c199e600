// Broken on purpose, for x64: AVERAGE as a hand-written loop would leave
// it that forgot XMM6 is the caller's (nonvolatile on Windows, unlike on
// Linux), using it as a scratch register without saving it.
#include "arith.h"
#include "limit.h"

extern "C" void TAVRO32_CALL AVERAGE(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	float sum = 0.0f;
	for (std::int32_t i = 0; i < n; i++)
		sum = tavro::add(sum, outcomes[i]);
	// Not declared as clobbered, so the compiler saves nothing.
	asm volatile("xorps %%xmm6, %%xmm6" ::: );

	const float mean = sum / static_cast<float>(n);
	*result = static_cast<double>(mean);
}
