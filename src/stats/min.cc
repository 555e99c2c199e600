#include "arith.h"
#include "limit.h"

namespace {

template <auto widen>
void running_min(double *result, const float *outcomes, std::int32_t n) noexcept
{
	// Element 0 is read whatever the count; the running minimum lives in *result.
	*result = widen(outcomes[0]);
	for (std::int32_t i = 1; i < n; i++) {
		const double x = widen(outcomes[i]);
		// "Not >=": an outcome unordered with the running minimum replaces it;
		// an equal one (+0.0 against -0.0) does not.
		if (!(x >= *result)) [[unlikely]]
			*result = x;
	}
}

} // namespace

extern "C" void TAVRO32_CALL MIN(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	if (tavro::conversion_is_exact()) [[likely]]
		running_min<tavro::convert>(result, outcomes, *count);
	else
		running_min<tavro::widen>(result, outcomes, *count);
}
