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
// precision gets its steps rounded to that precision first. The one
// exception is a running sum of outcomes, where at 53 or 24 bits the store
// could change nothing, so it is left out (below).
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

// A running sum compared with itself where it lies, in st(0): volatile, so
// that the compiler leaves the comparison behind the test of the operand
// instead of comparing every sum in advance. (Where sums stay in the unit
// the plain comparison is left behind as it is, and costs no copy.)
inline bool is_nan_in_unit(double x) noexcept
{
	bool unordered;
	asm volatile("fucom %%st(0)\n\tfnstsw %%ax\n\tsahf" : "=@ccp"(unordered) : "t"(x) : "ax");
	return unordered;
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

#undef TAVRO_X87_STEP

// Outcomes. Loading a binary32 value into the x87 unit widens it exactly
// under every control word (the unit has no denormals-are-zero mode), so an
// outcome stays where it lies and each step that uses it loads it as its
// operand: a widened outcome is the outcome itself.
//
// A running sum of outcomes, or of their squares, needs no store to be
// rounded to binary64 when the unit rounds to 53 bits (Windows' setting) or
// to 24: every partial sum is a multiple of 2^-149 (of 2^-298) below 2^160
// (2^290) in magnitude, neither subnormal nor too large for binary64, so the
// addition's own rounding is already the binary64 result, and the store
// would change nothing. Only at 64 bits does the store round a second time.
// So here conversion_is_exact() tells whether the sums may stay in the
// unit: an outcome from convert() is summed there, one from widen() through
// memory.
#define TAVRO_ARITH_WIDENS_BY_LOADING

enum class sum_rounding { by_store, in_unit };

template <sum_rounding rounding>
struct outcome {
	const float &value;

	operator double() const noexcept
	{
		return value;
	}
};

inline outcome<sum_rounding::by_store> widen(const float &x) noexcept
{
	return {x};
}

inline outcome<sum_rounding::in_unit> convert(const float &x) noexcept
{
	return {x};
}

// Whether the unit rounds to 64 bits, found by one addition rather than by
// reading the control word: 1 + 2^-60 rounded to the unit's precision and
// stored whole (an 80-bit store rounds nothing). Only at 64 bits can the
// significand's low 11 bits be set, whatever the rounding mode.
inline bool conversion_is_exact() noexcept
{
	static constexpr double tiny = 0x1p-60;
	struct {
		std::uint16_t significand_low, rest[4];
	} sum;
	asm("fld1\n\tfaddl %1\n\tfstpt %0" : "=m"(sum) : "m"(tiny) : "st(7)");
	return (sum.significand_low & 0x07FFu) == 0;
}

// The square of an outcome, as an operand of add(): there the outcome is
// loaded, multiplied by itself and added, the product never leaving the
// unit. x * x is exact at 53 or 64 bits (48 bits of significand) and rounded
// once at 24, a binary64 value either way, so a store would change nothing.
// It is a NaN exactly when x is, which the outcome's bits tell.
template <sum_rounding rounding>
struct outcome_square {
	const float &outcome;
};

template <sum_rounding rounding>
inline outcome_square<rounding> square(outcome<rounding> x) noexcept
{
	return {x.value};
}

// In the unit the running sum stays in st(0), and is compared with itself
// there; through memory it lives in its binary64 slot, each addition loads
// it and stores it back, and its bits are tested where it lies.
template <sum_rounding rounding>
inline double add(double sum, outcome<rounding> x) noexcept
{
	if constexpr (rounding == sum_rounding::in_unit) {
		if (is_nan(x.value) && sum != sum) [[unlikely]]
			return sum;
		asm("fadds %1" : "+t"(sum) : "m"(x.value));
	} else {
		if (is_nan(x.value) && is_nan_in_unit(sum)) [[unlikely]]
			return sum;
		double rounded;
		asm("fadds %2\n\tfstpl %1\n\tfldl %1" : "+t"(sum), "=m"(rounded) : "m"(x.value));
	}
	return sum;
}

// The square is pushed for the addition and popped by it (st(7) is free).
template <sum_rounding rounding>
inline double add(double sum, outcome_square<rounding> x) noexcept
{
	if constexpr (rounding == sum_rounding::in_unit) {
		if (is_nan(x.outcome) && sum != sum) [[unlikely]]
			return sum;
		asm("flds %1\n\tfmul %%st(0), %%st\n\tfaddp" : "+t"(sum) : "m"(x.outcome) : "st(7)");
	} else {
		if (is_nan(x.outcome) && is_nan_in_unit(sum)) [[unlikely]]
			return sum;
		double rounded;
		asm("flds %2\n\tfmul %%st(0), %%st\n\tfaddp\n\tfstpl %1\n\tfldl %1"
		    : "+t"(sum), "=m"(rounded)
		    : "m"(x.outcome)
		    : "st(7)");
	}
	return sum;
}

} // namespace tavro::arith

#endif
