#include "arith.h"
#include "limit.h"
#include "mathreport.h"

namespace {

template <auto widen>
double variance_term(const float *outcomes, std::int32_t n) noexcept
{
	// One pass of raw sums in double; x*x of a widened float is exact.
	double s1 = 0.0, s2 = 0.0;
	for (std::int32_t i = 0; i < n; i++) {
		const auto x = widen(outcomes[i]);
		s1 = tavro::add(s1, x);
		s2 = tavro::add(s2, tavro::square(x));
	}

	// The textbook numerator, its cancellation included; never fused.
	const double numerator = tavro::sub(tavro::mul(static_cast<double>(n), s2), tavro::mul(s1, s1));
	// (n - 1) * n as a 32-bit product: wraps for negative counts.
	const auto product = static_cast<std::int32_t>((static_cast<std::uint32_t>(n) - 1u) * static_cast<std::uint32_t>(n));
	return tavro::div(numerator, static_cast<double>(product));
}

} // namespace

extern "C" void TAVRO32_CALL STDEV(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const double variance = tavro::conversion_is_exact()
		? variance_term<tavro::convert>(outcomes, *count)
		: variance_term<tavro::widen>(outcomes, *count);

	// Written only once the root is known, after any error box is dismissed.
	*result = tavro::guarded_sqrt(variance);
}
