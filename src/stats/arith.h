// The floating-point steps of the statistics, one rounding each, with one
// rule for NaNs on every compiler and target:
//
//  - when two NaNs meet in an addition, the running sum's NaN survives, so
//    a sum keeps the first NaN that entered it;
//  - in a difference a - b of two NaNs, a's NaN survives;
//  - a NaN is only ever quieted, never otherwise changed, and an invalid
//    operation gives the processor's default NaN.
//
// Compilers treat a + b and b + a as the same operation and pick either
// order, and which NaN survives depends on that order, so each target
// fixes it here. Everything runs under the caller's rounding mode.
#ifndef TAVRO32_ARITH_H
#define TAVRO32_ARITH_H

#if defined(__SSE2_MATH__)
#include "arith_sse2.h"
#else
#include "arith_generic.h"
#endif

namespace tavro {

// The interface each target provides, in namespace tavro::arith:
//   float  add(float sum, float x)     sum + x, rounded to binary32
//   double add(double sum, double x)   sum + x, rounded to binary64
//   double sub(double a, double b)     a - b, rounded to binary64
//   double widen(float x)              x as binary64, exactly
using arith::add;
using arith::sub;
using arith::widen;

} // namespace tavro

#endif
