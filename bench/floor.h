#ifndef TAVRO_BENCH_FLOOR_H
#define TAVRO_BENCH_FLOOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

float float_chain(const float *x, int32_t n);
double double_chain(const float *x, int32_t n);

#ifdef __cplusplus
}
#endif

#endif
