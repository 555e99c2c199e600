/*
 * Stores in *result the smallest outcome after the last NaN, or that NaN itself if it comes last.
 */
#include "arith.h"
#include "extremes.h"
#include "limit.h"

extern "C" void TAVRO32_CALL MIN(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;
	const std::int32_t n = *count;

	using namespace tavro::extremes;
	if (tavro::conversion_is_exact()) [[likely]] {
#if defined(TAVRO_EXTREMES_VECTOR)
		if (n >= VECTOR_FROM && !overlaps(result, outcomes, n)) {
			*result = tavro::convert(std::bit_cast<float>(min_bits(outcomes, n)));
			return;
		}
#endif
		running_min<tavro::convert>(result, outcomes, n);
	} else {
		// Here convert would read -0x1p-149f as zero, which could not replace a running +0.0;
		// widen keeps it below.
		running_min<tavro::widen>(result, outcomes, n);
	}
}
