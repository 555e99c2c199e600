// The floating-point steps of the statistics, one rounding each, with one
// rule for NaNs on every compiler and target:
//
//  - when two NaNs meet in an addition, the running sum's NaN survives, so
//    a sum keeps the first NaN that entered it;
//  - in a difference a - b of two NaNs, a's NaN survives;
//  - a NaN is only ever quieted, never otherwise changed, and an invalid
//    operation gives x86's default NaN, 0xFFC00000 (0xFFF8000000000000),
//    whose set sign makes its square root a domain error.
//
// Compilers treat a + b and b + a as the same operation and pick either
// order, and which NaN survives depends on that order, so each target
// fixes it here. Everything runs under the caller's rounding mode.
#ifndef TAVRO32_ARITH_H
#define TAVRO32_ARITH_H

#include <bit>
#include <cstdint>

#if defined(__SSE2_MATH__)
#include "arith_sse2.h"
#elif defined(__i386__) && !defined(__SSE_MATH__)
#include "arith_x87.h"
#elif defined(__i386__)
#error "SSE maths without SSE2 mixes two units; build with -mfpmath=sse -msse2, or -mfpmath=387"
#else
#include "arith_generic.h"
#endif

namespace tavro {

// The interface each target provides, in namespace tavro::arith, each
// result rounded once to its type before anything uses it:
//   float  add(float sum, float x)     sum + x
//   float  div(float a, float b)       a / b
//   double add(double sum, double x)   sum + x
//   double sub(double a, double b)     a - b
//   double mul(double a, double b)     a * b
//   double div(double a, double b)     a / b
//   double sqrt(double x)              the square root of x
//   double convert(float x)            x as binary64, under the caller's settings
// and, below, the widening of outcomes and the square of a widened one,
// unless the target's header does those its own way
// (TAVRO_ARITH_WIDENS_BY_LOADING).
using arith::add;
using arith::convert;
using arith::div;
using arith::mul;
using arith::sqrt;
using arith::sub;

#if !defined(TAVRO_ARITH_WIDENS_BY_LOADING)
namespace arith {

// x as binary64, exactly, whatever the caller's settings. A host that runs
// with denormals-are-zero (MXCSR's DAZ, set by -Ofast startup code) would
// have the conversion instruction read a subnormal float as zero, so floats
// with a zero exponent field are widened from their bits: the 23-bit
// fraction times 2^-149, which is exact and a normal binary64 number. A NaN
// is quieted by the conversion, as by any operation.
inline double widen(float x) noexcept
{
	const auto bits = std::bit_cast<std::uint32_t>(x);
	if ((bits & 0x7F800000u) == 0) [[unlikely]] {
		const double magnitude = static_cast<double>(static_cast<std::int32_t>(bits & 0x007FFFFFu)) * 0x1p-149;
		return bits >> 31 ? -magnitude : magnitude;
	}
	return convert(x);
}

// Whether the plain conversion widens exactly under the caller's settings,
// found by converting one subnormal float rather than by reading MXCSR:
// denormals-are-zero is the only setting that makes it inexact. A loop that
// widens every outcome can then take the plain conversion when it may.
inline bool conversion_is_exact() noexcept
{
	volatile float tiny = 0x1p-149f;
	return static_cast<double>(tiny) != 0.0;
}

// x * x, exact for a widened outcome.
inline double square(double x) noexcept
{
	return mul(x, x);
}

} // namespace arith
#endif

using arith::conversion_is_exact;
using arith::square;
using arith::widen;

} // namespace tavro

#endif
