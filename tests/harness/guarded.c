/*
 * Builds float arrays that end against an inaccessible page, and one wholly unreadable page, over
 * a thin layer of Windows or POSIX page calls.
 */
#define _DEFAULT_SOURCE
#include "guarded.h"

#include <stdint.h>

#ifdef _WIN32
#include <windows.h>

static size_t page_size(void)
{
	SYSTEM_INFO info;
	GetSystemInfo(&info);
	return info.dwPageSize;
}

static void *pages_reserve(size_t size)
{
	return VirtualAlloc(NULL, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

static int page_forbid(void *page, size_t size)
{
	DWORD old;
	return VirtualProtect(page, size, PAGE_NOACCESS, &old) ? 0 : -1;
}

static void pages_release(void *base, size_t size)
{
	(void)size;
	/* MEM_RELEASE demands a size of 0 and frees the whole reservation. */
	VirtualFree(base, 0, MEM_RELEASE);
}
#else
#include <sys/mman.h>
#include <unistd.h>

static size_t page_size(void)
{
	return (size_t)sysconf(_SC_PAGESIZE);
}

static void *pages_reserve(size_t size)
{
	void *p = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	return p == MAP_FAILED ? NULL : p;
}

static int page_forbid(void *page, size_t size)
{
	return mprotect(page, size, PROT_NONE);
}

static void pages_release(void *base, size_t size)
{
	munmap(base, size);
}
#endif

int guarded_alloc(struct guarded *g, size_t count)
{
	size_t page = page_size();
	size_t bytes = count * sizeof(float);
	/* Rounds up to whole pages; a count of 0 still gets one data page before the guard. */
	size_t data_pages = (bytes + page - 1) / page;
	if (data_pages == 0)
		data_pages = 1;
	g->size = (data_pages + 1) * page;
	g->base = pages_reserve(g->size);
	if (!g->base)
		return -1;
	char *guard = (char *)g->base + data_pages * page;
	if (page_forbid(guard, page) != 0) {
		pages_release(g->base, g->size);
		return -1;
	}
	/* Aligned to the end, not the start: with 4096-byte pages and count 3, the array begins at
	   offset 4084. */
	g->outcomes = (float *)(guard - bytes);
	return 0;
}

void guarded_free(struct guarded *g)
{
	if (g->base)
		pages_release(g->base, g->size);
	g->base = NULL;
}

void *unreadable_page(void)
{
	static void *page;
	/* Made once and kept for the life of the process; after a failure the next call tries again. */
	if (!page) {
		size_t size = page_size();
		void *p = pages_reserve(size);
		if (p && page_forbid(p, size) == 0)
			page = p;
	}
	return page;
}
