/*
 * Declares named fuzzer inputs with C linkage.
 */
#ifndef TAVRO_FUZZ_SEEDS_H
#define TAVRO_FUZZ_SEEDS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fuzz_seed {
	const char *name;
	const unsigned char *bytes;
	size_t size;
};

/* Incomplete array type: sizeof won't compile, so bound loops by fuzz_seed_count. */
extern const struct fuzz_seed fuzz_seeds[];
extern const size_t fuzz_seed_count;

#ifdef __cplusplus
}
#endif

#endif
