#ifndef TAVRO_RUN_CASE_H
#define TAVRO_RUN_CASE_H

#include <cstdint>

#include "cases.h"
#include "tavro_api.h"

/* The result location holds this before every call, so that a statistic
   that writes nothing is seen. */
constexpr uint64_t TAVRO_UNWRITTEN = 0x5A5A5A5A5A5A5A5Aull;

/* Calls the case's statistic with its outcomes in an array that ends at
   an inaccessible page, and returns the bits of the result location.
   Returns -1 in *ok when the guarded array could not be set up. */
uint64_t run_case(const tavro_api *api, const tavro_case *c, int *ok);

/* The same call on outcomes the caller laid out. */
uint64_t call_stat(tavro32_stat_fn fn, const float *outcomes, int32_t count);

#endif
