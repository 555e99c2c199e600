// Any other processor (ARM among them): the rule spelled out in C++, every
// NaN result made here from the operands' bits rather than taken from the
// processor. ARM differs from x86 in three ways that reach a result: where
// two NaNs meet it prefers a signalling one to a quiet one; its default
// NaN is positive (0x7FC00000), x86's negative (0xFFC00000), and the sign
// decides whether the square root is a domain error; and a host may run in
// its default-NaN mode (FPCR.DN, FPSCR.DN), in which every NaN result,
// conversions included, is the default NaN and no payload survives.
//
// So each step checks its result once, off the common path: a NaN out of
// an operation is the first NaN operand, quieted, or, where neither
// operand was one and an invalid operation made it, x86's default NaN.
#ifndef TAVRO32_ARITH_GENERIC_H
#define TAVRO32_ARITH_GENERIC_H

#include <bit>
#include <cstdint>

namespace tavro::arith {

template <class T> struct format;
template <> struct format<float> {
	using bits = std::uint32_t;
	static constexpr bits quiet = 0x00400000u;
	static constexpr bits default_nan = 0xFFC00000u;
};
template <> struct format<double> {
	using bits = std::uint64_t;
	static constexpr bits quiet = 0x0008000000000000ull;
	static constexpr bits default_nan = 0xFFF8000000000000ull;
};

template <class T> inline T quieted(T x) noexcept
{
	return std::bit_cast<T>(std::bit_cast<typename format<T>::bits>(x) | format<T>::quiet);
}

// The NaN that r, a NaN out of an operation on a and b, must be.
template <class T> inline T nan_of(T a, T b) noexcept
{
	if (a != a)
		return quieted(a);
	if (b != b)
		return quieted(b);
	return std::bit_cast<T>(format<T>::default_nan);
}

template <class T> inline T checked(T r, T a, T b) noexcept
{
	if (r == r) [[likely]]
		return r;
	return nan_of(a, b);
}

inline float add(float sum, float x) noexcept
{
	return checked(sum + x, sum, x);
}

inline float div(float a, float b) noexcept
{
	return checked(a / b, a, b);
}

inline double add(double sum, double x) noexcept
{
	return checked(sum + x, sum, x);
}

inline double sub(double a, double b) noexcept
{
	return checked(a - b, a, b);
}

inline double mul(double a, double b) noexcept
{
	return checked(a * b, a, b);
}

inline double div(double a, double b) noexcept
{
	return checked(a / b, a, b);
}

inline double sqrt(double x) noexcept
{
	return checked(__builtin_sqrt(x), x, x);
}

// binary32 to binary64: a NaN from its bits (sign, payload 29 bits up,
// quieted), which default-NaN mode would otherwise replace.
inline double convert(float x) noexcept
{
	const auto bits = std::bit_cast<std::uint32_t>(x);
	if ((bits & 0x7FFFFFFFu) > 0x7F800000u) [[unlikely]]
		return std::bit_cast<double>(static_cast<std::uint64_t>(bits >> 31) << 63 | 0x7FF8000000000000ull |
		                             static_cast<std::uint64_t>(bits & 0x003FFFFFu) << 29);
	return static_cast<double>(x);
}

} // namespace tavro::arith

#endif
