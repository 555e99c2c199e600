/*
 * The hardware floor of each statistic. For a bit-exact mean and standard
 * deviation: n additions, each depending on the one before, in single and
 * in double precision. The order of rounding is fixed, so neither the
 * compiler (no fast maths here, as in the library) nor any implementation
 * may reorder them; the caller keeps the sum, so none can be removed
 * either. For the extremes: each outcome widened and compared with the
 * running extreme, which lives in the caller's location, the rare
 * replacement out of line; nothing less can keep the order in which an
 * unordered or an equal outcome does or does not replace it.
 */
#include "floor.h"

float float_chain(const float *x, int32_t n)
{
	float sum = 0.0f;
	for (int32_t i = 0; i < n; i++)
		sum = x[i] + sum;
	return sum;
}

double double_chain(const float *x, int32_t n)
{
	/* The widening is off the chain, as it is in STDEV. */
	double sum = 0.0;
	for (int32_t i = 0; i < n; i++)
		sum = sum + static_cast<double>(x[i]);
	return sum;
}

namespace {

[[gnu::noinline, gnu::cold]] void replace(double *extreme, double x)
{
	*extreme = x;
}

} // namespace

void min_floor(double *extreme, const float *x, int32_t n)
{
	*extreme = x[0];
	for (int32_t i = 1; i < n; i++) {
		const double v = x[i];
		if (!(v >= *extreme)) [[unlikely]]
			replace(extreme, v);
	}
}

void max_floor(double *extreme, const float *x, int32_t n)
{
	*extreme = x[0];
	for (int32_t i = 1; i < n; i++) {
		const double v = x[i];
		if (v > *extreme) [[unlikely]]
			replace(extreme, v);
	}
}
