/*
 * tavro32: summary statistics over one single-precision outcome per trial.
 *
 * Every statistic takes its three arguments by reference: the double the
 * result is written to, the first of `*count` contiguous floats, and the
 * count itself. A count above MAXNUMTRIALS() is answered with
 * TAVRO32_OVERLIMIT_BITS in the result and no outcome is read.
 *
 * On 32-bit Windows the exports are stdcall (the callee pops its arguments);
 * elsewhere they use the platform's default convention.
 */
#ifndef TAVRO32_H
#define TAVRO32_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define TAVRO32_CALL __stdcall
#else
#define TAVRO32_CALL
#endif

#if defined(_WIN32)
#define TAVRO32_API
#elif defined(TAVRO32_BUILDING) && defined(__GNUC__)
#define TAVRO32_API __attribute__((visibility("default")))
#else
#define TAVRO32_API
#endif

/* The trial limit; MAXNUMTRIALS() returns it. */
#define TAVRO32_MAXNUMTRIALS 5000

/* What every statistic stores for a count above the limit: 1.797693e308. */
#define TAVRO32_OVERLIMIT_BITS 0x7FEFFFFFD7B9609AULL

/* What STDEV stores after the square root met a domain error (a quiet NaN). */
#define TAVRO32_DOMAIN_NAN_BITS 0x7FF8002000000000ULL

#ifdef __cplusplus
extern "C" {
#endif

TAVRO32_API int32_t TAVRO32_CALL (MAXNUMTRIALS)(void);
TAVRO32_API void TAVRO32_CALL (AVERAGE)(double *result, const float *outcomes, const int32_t *count);
TAVRO32_API void TAVRO32_CALL (MIN)(double *result, const float *outcomes, const int32_t *count);
TAVRO32_API void TAVRO32_CALL (MAX)(double *result, const float *outcomes, const int32_t *count);
TAVRO32_API void TAVRO32_CALL (STDEV)(double *result, const float *outcomes, const int32_t *count);

/* Pointer types, for hosts that look the exports up at run time. */
typedef int32_t (TAVRO32_CALL *tavro32_count_fn)(void);
typedef void (TAVRO32_CALL *tavro32_stat_fn)(double *result, const float *outcomes, const int32_t *count);

#ifdef __cplusplus
}
#endif

#endif
