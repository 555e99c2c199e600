// Any other processor: the rule spelled out, with the operators the
// language gives.
#ifndef TAVRO32_ARITH_GENERIC_H
#define TAVRO32_ARITH_GENERIC_H

#include "arith_operators.h"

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

} // namespace tavro::arith

#endif
