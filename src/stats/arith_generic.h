// Any other processor: the rule spelled out, with the operators the
// language gives.
#ifndef TAVRO32_ARITH_GENERIC_H
#define TAVRO32_ARITH_GENERIC_H

namespace tavro::arith {

inline float add(float sum, float x) noexcept
{
	return sum != sum ? sum : sum + x;
}

inline double add(double sum, double x) noexcept
{
	return sum != sum ? sum : sum + x;
}

inline double sub(double a, double b) noexcept
{
	return a != a ? a : a - b;
}

inline float div(float a, float b) noexcept
{
	return a / b;
}

inline double mul(double a, double b) noexcept
{
	return a * b;
}

inline double div(double a, double b) noexcept
{
	return a / b;
}

inline double sqrt(double x) noexcept
{
	return __builtin_sqrt(x);
}

} // namespace tavro::arith

#endif
