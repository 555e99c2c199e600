/*
 * The hardware floor of each statistic. For a bit-exact mean and standard
 * deviation: n additions, each depending on the one before, in single and
 * in double precision. The order of rounding is fixed, so neither the
 * compiler (no fast maths here, as in the library) nor any implementation
 * may reorder them; the caller keeps the sum, so none can be removed
 * either. For the extremes: each outcome widened and compared with the
 * running extreme, which lives in the caller's location, the rare
 * replacement out of line; nothing less can keep the order in which an
 * unordered or an equal outcome does or does not replace it. That loop is
 * what MIN and MAX ran before their vector fold, and stays their measure;
 * beside it, the memory floor: the outcomes read once, with the widest
 * loads the processor has, each word folded into an OR, which no MIN or
 * MAX can beat.
 */
#include "floor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) || defined(__i386__)
namespace {

[[gnu::target("avx")]] uint32_t read_once_avx(const float *x, int32_t n)
{
	__m256 a = _mm256_setzero_ps(), b = a;
	int32_t i = 0;
	for (; i + 16 <= n; i += 16) {
		a = _mm256_or_ps(a, _mm256_loadu_ps(x + i));
		b = _mm256_or_ps(b, _mm256_loadu_ps(x + i + 8));
	}
	float lane[8];
	_mm256_storeu_ps(lane, _mm256_or_ps(a, b));
	uint32_t r = 0;
	for (float f : lane)
		r |= __builtin_bit_cast(uint32_t, f);
	for (; i < n; i++)
		r |= __builtin_bit_cast(uint32_t, x[i]);
	return r;
}

uint32_t read_once_sse2(const float *x, int32_t n)
{
	__m128 a = _mm_setzero_ps(), b = a;
	int32_t i = 0;
	for (; i + 8 <= n; i += 8) {
		a = _mm_or_ps(a, _mm_loadu_ps(x + i));
		b = _mm_or_ps(b, _mm_loadu_ps(x + i + 4));
	}
	float lane[4];
	_mm_storeu_ps(lane, _mm_or_ps(a, b));
	uint32_t r = 0;
	for (float f : lane)
		r |= __builtin_bit_cast(uint32_t, f);
	for (; i < n; i++)
		r |= __builtin_bit_cast(uint32_t, x[i]);
	return r;
}

} // namespace

uint32_t memory_floor(const float *x, int32_t n)
{
	static const bool avx = __builtin_cpu_supports("avx");
	return avx ? read_once_avx(x, n) : read_once_sse2(x, n);
}
#else
uint32_t memory_floor(const float *x, int32_t n)
{
	uint32_t r = 0;
	for (int32_t i = 0; i < n; i++)
		r |= __builtin_bit_cast(uint32_t, x[i]);
	return r;
}
#endif
