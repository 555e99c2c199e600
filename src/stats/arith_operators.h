// The steps that need nothing but the language's operators, on a target
// where each operation is rounded once to its type (SSE2, and any processor
// but the x87): one rounding each, and no choice of operand order to pin.
#ifndef TAVRO32_ARITH_OPERATORS_H
#define TAVRO32_ARITH_OPERATORS_H

namespace tavro::arith {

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

inline double convert(float x) noexcept
{
	return static_cast<double>(x);
}

} // namespace tavro::arith

#endif
