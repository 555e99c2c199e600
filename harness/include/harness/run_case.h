#ifndef TAVRO_RUN_CASE_H
#define TAVRO_RUN_CASE_H

#include <cstdint>

#include "harness/cases.h"
#include "hostlib/api.h"

namespace tavro {

/* The result location holds this before every call, so that a statistic
   that writes nothing is seen. */
constexpr uint64_t TAVRO_UNWRITTEN = 0x5A5A5A5A5A5A5A5Aull;

/* Calls the statistic on the outcomes and returns the bits of the result
   location. */
uint64_t call_stat(tavro32_stat_fn fn, const float *outcomes, int32_t count);

} // namespace tavro

#endif
