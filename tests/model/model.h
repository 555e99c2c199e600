/*
 * The statistics written a second time, from their definitions rather than
 * from the library's code: IEEE operations one at a time, each with the
 * NaN rule of x86 SSE spelled out, the widening of a NaN done on its bits,
 * and the 32-bit product wrapped by hand. The fuzzer and the rounding-mode
 * tests compare the library with it bit for bit, under whatever rounding
 * mode is in force when it is called.
 */
#ifndef TAVRO_MODEL_H
#define TAVRO_MODEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct model_result {
	uint64_t bits;   /* the binary64 pattern of the result */
	int boxes;       /* error boxes the call shows: 0 or 1 */
	/* Two NaNs met in one operation. IEEE 754 leaves open whose payload
	   the result carries; the model takes the first operand's, as x86
	   does for the formula in its written order. */
	int nan_meets_nan;
};

/* The outcomes are binary32 patterns; count is what the count reference
   holds. outcomes must hold max(count, 1) elements when count is at most
   the limit, and is not read above it. */
struct model_result model_average(const uint32_t *outcomes, int32_t count);
struct model_result model_min(const uint32_t *outcomes, int32_t count);
struct model_result model_max(const uint32_t *outcomes, int32_t count);
struct model_result model_stdev(const uint32_t *outcomes, int32_t count);

/* By enum tavro_stat order: AVERAGE, MIN, MAX, STDEV. */
struct model_result model_stat(int stat, const uint32_t *outcomes, int32_t count);

#ifdef __cplusplus
}
#endif

#endif
