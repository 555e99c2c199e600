// SSE2 scalar arithmetic (x86-64, and i686 built with -msse2 -mfpmath=sse).
// When both operands are NaNs an SSE instruction returns its first source
// operand's, quieted; the operand order is pinned in asm so that no
// compiler can commute it.
#ifndef TAVRO32_ARITH_SSE2_H
#define TAVRO32_ARITH_SSE2_H

#include "arith_operators.h"

#if defined(__AVX__)
#define TAVRO_SSE(op) "v" op " %1, %0, %0"
#else
#define TAVRO_SSE(op) op " %1, %0"
#endif

namespace tavro::arith {

inline float add(float sum, float x) noexcept
{
	asm(TAVRO_SSE("addss") : "+x"(sum) : "xm"(x));
	return sum;
}

inline double add(double sum, double x) noexcept
{
	asm(TAVRO_SSE("addsd") : "+x"(sum) : "xm"(x));
	return sum;
}

inline double sub(double a, double b) noexcept
{
	asm(TAVRO_SSE("subsd") : "+x"(a) : "xm"(b));
	return a;
}

} // namespace tavro::arith

#undef TAVRO_SSE

#endif
