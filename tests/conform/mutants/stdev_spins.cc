// Broken on purpose: STDEV never returns for a negative count, as a loop
// that counts up to the count in an unsigned index would not (for long).
#include "arith.h"
#include "limit.h"
#include "mathreport.h"

extern "C" void TAVRO32_CALL STDEV(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	volatile bool spinning = n < 0;
	while (spinning)
		;
	double s1 = 0.0, s2 = 0.0;
	for (std::int32_t i = 0; i < n; i++) {
		const double x = tavro::widen(outcomes[i]);
		s1 = tavro::add(s1, x);
		s2 = tavro::add(s2, x * x);
	}
	const double numerator = tavro::sub(static_cast<double>(n) * s2, s1 * s1);
	const auto product = static_cast<std::int32_t>((static_cast<std::uint32_t>(n) - 1u) * static_cast<std::uint32_t>(n));
	*result = tavro::guarded_sqrt(numerator / static_cast<double>(product));
}
