/*
 * Memory the library must not touch: arrays that end exactly where an
 * inaccessible page begins, so that a read past the count faults, and
 * pointers into a page that cannot be read at all.
 */
#ifndef TAVRO_GUARDED_H
#define TAVRO_GUARDED_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct guarded {
	void *base;
	size_t size;
	float *outcomes; /* `count` floats; the next byte is inaccessible */
};

/* Returns 0 and fills g, or -1 when the pages cannot be had. */
int guarded_alloc(struct guarded *g, size_t count);
void guarded_free(struct guarded *g);

/* A pointer to the start of a page that faults when read. */
void *unreadable_page(void);

#ifdef __cplusplus
}
#endif

#endif
