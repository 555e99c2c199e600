#include "model.h"

#include <bit>
#include <cmath>
#include <limits>

/* Built with -frounding-math: every operation below is done at run time,
   under the caller's rounding mode, as the library's are. */

namespace {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the model works on IEEE 754 binary32 and binary64 patterns");

constexpr int32_t LIMIT = 5000;

/* The fields of a pattern. */
template <class T> struct format;
template <> struct format<float> {
	using bits = uint32_t;
	static constexpr bits sign = 0x80000000u, exponent = 0x7F800000u, fraction = 0x007FFFFFu,
	                      quiet = 0x00400000u;
};
template <> struct format<double> {
	using bits = uint64_t;
	static constexpr bits sign = 0x8000000000000000ull, exponent = 0x7FF0000000000000ull,
	                      fraction = 0x000FFFFFFFFFFFFFull, quiet = 0x0008000000000000ull;
};
template <class T> using bits_of = typename format<T>::bits;

template <class T> constexpr bool is_nan(bits_of<T> b)
{
	return (b & format<T>::exponent) == format<T>::exponent && (b & format<T>::fraction) != 0;
}

/* What x86 gives for an invalid operation: sign set, quiet, no payload. */
template <class T> constexpr bits_of<T> default_nan = format<T>::sign | format<T>::exponent | format<T>::quiet;
static_assert(default_nan<float> == 0xFFC00000u && default_nan<double> == 0xFFF8000000000000ull);

constexpr uint64_t OVERLIMIT = MODEL_OVERLIMIT_BITS;
static_assert(OVERLIMIT == 0x7FEFFFFFD7B9609Aull);

constexpr uint64_t DOMAIN_NAN = MODEL_DOMAIN_NAN_BITS;
static_assert(DOMAIN_NAN == (format<double>::exponent | (1ull << 51) | (1ull << 37)));
static_assert(DOMAIN_NAN == 0x7FF8002000000000ull);

enum class op { add, sub, mul, div };

/* One IEEE operation, left `op` right, under the current rounding mode.
   A NaN operand comes back quieted and otherwise unchanged; when both are
   NaNs the left one's does, so each caller puts the operand whose NaN must
   survive on the left. With no NaN operand a NaN out of the operation is an
   invalid one, answered with the default NaN. */
template <class T> bits_of<T> apply(op o, bits_of<T> left, bits_of<T> right)
{
	if (is_nan<T>(left))
		return left | format<T>::quiet;
	if (is_nan<T>(right))
		return right | format<T>::quiet;
	T a = std::bit_cast<T>(left), b = std::bit_cast<T>(right), r;
	switch (o) {
	case op::add: r = a + b; break;
	case op::sub: r = a - b; break;
	case op::mul: r = a * b; break;
	default: r = a / b; break;
	}
	bits_of<T> bits = std::bit_cast<bits_of<T>>(r);
	return is_nan<T>(bits) ? default_nan<T> : bits;
}

/* binary32 to binary64 is exact; a NaN keeps its sign and payload (moved
   to the top of the wider fraction) and comes out quiet. */
uint64_t widen(uint32_t f)
{
	if (is_nan<float>(f))
		return uint64_t{f & format<float>::sign} << 32 | format<double>::exponent |
		       uint64_t{(f & format<float>::fraction) | format<float>::quiet} << 29;
	return std::bit_cast<uint64_t>(static_cast<double>(std::bit_cast<float>(f)));
}

uint64_t from_int(int32_t n)
{
	return std::bit_cast<uint64_t>(static_cast<double>(n)); /* exact for every 32-bit integer */
}

/* (n - 1) * n as a signed 32-bit product: the exact product, wrapped
   modulo 2^32 into the signed range. */
int32_t wrapped_product(int32_t n)
{
	int64_t exact = (int64_t{n} - 1) * int64_t{n};
	uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(exact) & 0xFFFFFFFFu);
	return low >= 0x80000000u ? static_cast<int32_t>(int64_t{low} - 0x100000000ll) : static_cast<int32_t>(low);
}

bool is_nan_d(uint64_t b) { return is_nan<double>(b); }
double value(uint64_t b) { return std::bit_cast<double>(b); }

} // namespace

model_result model_average(const uint32_t *outcomes, int32_t count)
{
	if (count > LIMIT)
		return {OVERLIMIT, 0};
	uint32_t sum = 0; /* +0.0f */
	/* The running sum's NaN survives one that an outcome brings. */
	for (int32_t i = 0; i < count; i++)
		sum = apply<float>(op::add, sum, outcomes[i]);
	uint32_t divisor = std::bit_cast<uint32_t>(static_cast<float>(count));
	uint32_t mean = apply<float>(op::div, sum, divisor);
	return {widen(mean), 0};
}

model_result model_min(const uint32_t *outcomes, int32_t count)
{
	if (count > LIMIT)
		return {OVERLIMIT, 0};
	uint64_t low = widen(outcomes[0]);
	for (int32_t i = 1; i < count; i++) {
		uint64_t x = widen(outcomes[i]);
		/* Replaced when the two do not compare, or when the outcome is
		   strictly smaller; an equal outcome keeps the earlier one. */
		if (is_nan_d(x) || is_nan_d(low) || value(x) < value(low))
			low = x;
	}
	return {low, 0};
}

model_result model_max(const uint32_t *outcomes, int32_t count)
{
	if (count > LIMIT)
		return {OVERLIMIT, 0};
	uint64_t high = widen(outcomes[0]);
	for (int32_t i = 1; i < count; i++) {
		uint64_t x = widen(outcomes[i]);
		/* Replaced only by an outcome that compares strictly greater. */
		if (!is_nan_d(x) && !is_nan_d(high) && value(x) > value(high))
			high = x;
	}
	return {high, 0};
}

model_result model_stdev(const uint32_t *outcomes, int32_t count)
{
	if (count > LIMIT)
		return {OVERLIMIT, 0};
	uint64_t s1 = 0, s2 = 0; /* +0.0 */
	/* S1 and S2 keep the first NaN that entered them. */
	for (int32_t i = 0; i < count; i++) {
		uint64_t x = widen(outcomes[i]);
		s1 = apply<double>(op::add, s1, x);
		s2 = apply<double>(op::add, s2, apply<double>(op::mul, x, x));
	}
	uint64_t n = from_int(count);
	/* n*S2's NaN survives one of S1*S1. */
	uint64_t numerator = apply<double>(op::sub, apply<double>(op::mul, n, s2), apply<double>(op::mul, s1, s1));
	uint64_t variance = apply<double>(op::div, numerator, from_int(wrapped_product(count)));

	/* The guarded square root: zeros of either sign pass, a set sign bit
	   (negative, -inf, a NaN with its sign set) is a domain error. */
	if ((variance & ~format<double>::sign) == 0)
		return {variance, 0};
	if (variance & format<double>::sign)
		return {DOMAIN_NAN, 1};
	if (is_nan_d(variance))
		return {variance | format<double>::quiet, 0};
	return {std::bit_cast<uint64_t>(std::sqrt(value(variance))), 0};
}

model_result model_stat(int stat, const uint32_t *outcomes, int32_t count)
{
	switch (stat) {
	case 0: return model_average(outcomes, count);
	case 1: return model_min(outcomes, count);
	case 2: return model_max(outcomes, count);
	default: return model_stdev(outcomes, count);
	}
}
