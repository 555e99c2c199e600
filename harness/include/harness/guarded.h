/*
 * Memory the library must not touch: arrays that end exactly where an
 * inaccessible page begins, so that a read past the count faults, and
 * pointers into a page that cannot be read at all.
 */
#ifndef TAVRO_GUARDED_H
#define TAVRO_GUARDED_H

#include <cstddef>

namespace tavro {

struct guarded {
	void *base;
	size_t size;
	float *outcomes; /* `count` floats; the next byte is inaccessible */
};

/* Returns 0 and fills g, or -1 when the pages cannot be had. */
int guarded_alloc(guarded *g, size_t count);
void guarded_free(guarded *g);

/* The same array, given back when it goes out of scope. */
class guarded_array {
public:
	explicit guarded_array(size_t count) : ok_(guarded_alloc(&g_, count) == 0) {}
	~guarded_array() { guarded_free(&g_); }
	guarded_array(const guarded_array &) = delete;
	guarded_array &operator=(const guarded_array &) = delete;

	/* False when the pages could not be had; data() is then null. */
	bool ok() const { return ok_; }
	float *data() const { return g_.outcomes; }

private:
	guarded g_ = {};
	bool ok_;
};

/* A pointer to the start of a page that faults when read. */
void *unreadable_page();

} // namespace tavro

#endif
