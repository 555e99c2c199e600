#include "arith.h"
#include "limit.h"
#include "mathreport.h"

extern "C" void TAVRO32_CALL STDEV(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	// One pass of raw sums in double; x*x of a widened float is exact.
	double s1 = 0.0, s2 = 0.0;
	for (std::int32_t i = 0; i < n; i++) {
		const double x = tavro::widen(outcomes[i]);
		s1 = tavro::add(s1, x);
		s2 = tavro::add(s2, tavro::mul(x, x));
	}

	// The textbook numerator, its cancellation included; never fused.
	const double numerator = tavro::sub(tavro::mul(static_cast<double>(n), s2), tavro::mul(s1, s1));
	// (n - 1) * n as a 32-bit product: wraps for negative counts.
	const auto product = static_cast<std::int32_t>((static_cast<std::uint32_t>(n) - 1u) * static_cast<std::uint32_t>(n));
	const double variance = tavro::div(numerator, static_cast<double>(product));

	// Written only once the root is known, after any error box is dismissed.
	*result = tavro::guarded_sqrt(variance);
}
