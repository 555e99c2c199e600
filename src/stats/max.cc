#include "arith.h"
#include "limit.h"

namespace {

template <auto widen>
void running_max(double *result, const float *outcomes, std::int32_t n) noexcept
{
	// Element 0 is read whatever the count; the running maximum lives in *result.
	*result = widen(outcomes[0]);
	for (std::int32_t i = 1; i < n; i++) {
		const double x = widen(outcomes[i]);
		// Strictly greater: an unordered outcome, or an equal one, never replaces.
		if (x > *result) [[unlikely]]
			*result = x;
	}
}

} // namespace

extern "C" void TAVRO32_CALL MAX(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	if (tavro::conversion_is_exact()) [[likely]]
		running_max<tavro::convert>(result, outcomes, *count);
	else
		running_max<tavro::widen>(result, outcomes, *count);
}
