// The x87 unit (the Pentium build, for processors without SSE2).
//
// x87 registers hold a 64-bit significand and a 15-bit exponent, so a
// result left in a register is not yet a binary32 or binary64 value. Every
// step here ends with a store to memory of the step's own format, which
// rounds it there, and the next step loads it back: a sum is rounded to
// binary32 before the next addition, whatever the compiler would keep in
// registers. Under the precision Windows gives every thread (53 bits,
// control word 0x027F) that store is the IEEE result: a binary64 step is
// then rounded once, and a binary32 step twice, first to 53 bits, which
// for one addition, product, quotient or square root of binary32 values
// gives the same value as rounding once. A host that set another
// precision gets its steps rounded to that precision first.
//
// When both operands are NaNs the x87 keeps the one with the larger
// significand, not the first operand's, so the running sum's NaN (and a's
// in a - b) is kept here by testing for it before the operation. A single
// NaN operand is only quieted, and an invalid operation gives the default
// NaN, as on SSE2.
#ifndef TAVRO32_ARITH_X87_H
#define TAVRO32_ARITH_X87_H

#include <bit>
#include <cstdint>

namespace tavro::arith {

// From the bits, with no x87 instruction: an operand is tested where it
// lies in memory. (Running sums are compared with themselves instead,
// which keeps them in the x87 unit and out of the integer registers.)
inline bool is_nan(float x) noexcept
{
	return (std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu) > 0x7F800000u;
}

inline bool is_nan(double x) noexcept
{
	return (std::bit_cast<std::uint64_t>(x) & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull;
}

// One instruction on st(0) with a memory operand, then the store that
// rounds; the operand loaded into st(0) is popped by the store.
#define TAVRO_X87_STEP(op, store, a, b, r) asm(op " %2\n\tfstp" store " %0" : "=m"(r) : "t"(a), "m"(b) : "st")

// A running sum stays in st(0) from one step to the next, but rounded:
// each addition is stored to a binary32 (binary64) slot and loaded back,
// and the outcome is read from where it lies. Only where two NaNs meet
// does the x87 choose differently, so the outcome is tested first, off
// the chain of additions.
inline float add(float sum, const float &x) noexcept
{
	if (is_nan(x) && sum != sum) [[unlikely]]
		return sum;
	float rounded;
	asm("fadds %2\n\tfstps %1\n\tflds %1" : "+t"(sum), "=m"(rounded) : "m"(x));
	return sum;
}

inline float div(float a, float b) noexcept
{
	float r;
	TAVRO_X87_STEP("fdivs", "s", a, b, r);
	return r;
}

inline double add(double sum, const double &x) noexcept
{
	if (is_nan(x) && sum != sum) [[unlikely]]
		return sum;
	double rounded;
	asm("faddl %2\n\tfstpl %1\n\tfldl %1" : "+t"(sum), "=m"(rounded) : "m"(x));
	return sum;
}

inline double sub(double a, double b) noexcept
{
	if (is_nan(b) && a != a) [[unlikely]]
		return a;
	double r;
	TAVRO_X87_STEP("fsubl", "l", a, b, r);
	return r;
}

inline double mul(double a, double b) noexcept
{
	double r;
	TAVRO_X87_STEP("fmull", "l", a, b, r);
	return r;
}

inline double div(double a, double b) noexcept
{
	double r;
	TAVRO_X87_STEP("fdivl", "l", a, b, r);
	return r;
}

inline double sqrt(double x) noexcept
{
	double r;
	asm("fsqrt\n\tfstpl %0" : "=m"(r) : "t"(x) : "st");
	return r;
}

// Loading a float is exact, a NaN only quieted.
inline double convert(float x) noexcept
{
	return static_cast<double>(x);
}

#undef TAVRO_X87_STEP

} // namespace tavro::arith

#endif
