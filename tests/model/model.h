/*
 * The statistics written a second time, from their definitions rather than
 * from the library's code: IEEE operations one at a time, each with its NaN
 * rule spelled out, the widening of a NaN done on its bits, and the 32-bit
 * product wrapped by hand. The fuzzer and the rounding-mode tests compare
 * the library with it bit for bit, NaN payloads included, under whatever
 * rounding mode is in force when it is called.
 *
 * The NaN rule: an operation with one NaN operand gives that NaN, quieted
 * (the top fraction bit set, nothing else changed); when two NaNs meet in
 * one addition the running sum's survives (AVERAGE's accumulator, STDEV's
 * S1 and S2 keep the first NaN that entered them), and in the numerator
 * (n*S2) - (S1*S1) the NaN of n*S2 survives; an invalid operation
 * (inf - inf, 0/0, inf*0) gives the x86 default NaN, 0xFFF8000000000000
 * (binary32 0xFFC00000).
 */
#ifndef TAVRO_MODEL_H
#define TAVRO_MODEL_H

#include <bit>
#include <cstdint>

/* What a count above the limit is answered with: the decimal 1.797693e308
   rounded to binary64. And what a square-root domain error is answered
   with: sign clear, exponent all ones, fraction bits 51 and 37 set. The
   tests expect these, not the library's header's. */
inline constexpr uint64_t MODEL_OVERLIMIT_BITS = std::bit_cast<uint64_t>(1.797693e308);
inline constexpr uint64_t MODEL_DOMAIN_NAN_BITS = 0x7FF0000000000000ull | (1ull << 51) | (1ull << 37);

struct model_result {
	uint64_t bits; /* the binary64 pattern of the result */
	int boxes;     /* error boxes the call shows: 0 or 1 */
};

/* The outcomes are binary32 patterns; count is what the count reference
   holds. outcomes must hold max(count, 1) elements when count is at most
   the limit, and is not read above it. */
model_result model_average(const uint32_t *outcomes, int32_t count);
model_result model_min(const uint32_t *outcomes, int32_t count);
model_result model_max(const uint32_t *outcomes, int32_t count);
model_result model_stdev(const uint32_t *outcomes, int32_t count);

/* By enum stat_kind order: AVERAGE, MIN, MAX, STDEV. */
model_result model_stat(int stat, const uint32_t *outcomes, int32_t count);

#endif
