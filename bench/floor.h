#ifndef TAVRO_BENCH_FLOOR_H
#define TAVRO_BENCH_FLOOR_H

#include <cstdint>

/* The floors, over x[0 .. n-1], with the library's own arguments. */
float float_chain(const float *x, int32_t n);
double double_chain(const float *x, int32_t n);
void min_floor(double *extreme, const float *x, int32_t n);
void max_floor(double *extreme, const float *x, int32_t n);
/* The outcomes read once, the widest loads the processor has. */
uint32_t memory_floor(const float *x, int32_t n);

#endif
