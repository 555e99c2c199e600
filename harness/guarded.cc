/*
 * Takes whole pages straight from the system, with one set of helpers for Windows and one for
 * POSIX, and revokes access to the last page. guarded_alloc records the base and full size that
 * guarded_free later needs to release them.
 */
#include "harness/guarded.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tavro {

namespace {

#ifdef _WIN32
size_t page_size()
{
	SYSTEM_INFO info;
	GetSystemInfo(&info);
	return info.dwPageSize;
}

void *pages_reserve(size_t size)
{
	return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

bool page_forbid(void *page, size_t size)
{
	DWORD old;
	return VirtualProtect(page, size, PAGE_NOACCESS, &old) != 0;
}

void pages_release(void *base, size_t)
{
	VirtualFree(base, 0, MEM_RELEASE);
}
#else
size_t page_size()
{
	return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void *pages_reserve(size_t size)
{
	void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	return p == MAP_FAILED ? nullptr : p;
}

bool page_forbid(void *page, size_t size)
{
	return mprotect(page, size, PROT_NONE) == 0;
}

void pages_release(void *base, size_t size)
{
	munmap(base, size);
}
#endif

} // namespace

int guarded_alloc(guarded *g, size_t count)
{
	size_t page = page_size();
	size_t bytes = count * sizeof(float);
	size_t data_pages = (bytes + page - 1) / page;
	// With count 0 the array pointer is the guard page itself, so even element 0 faults.
	if (data_pages == 0)
		data_pages = 1;
	*g = {};
	void *base = pages_reserve((data_pages + 1) * page);
	if (!base)
		return -1;
	// With 4096-byte pages, 1025 floats take 4100 bytes and two data pages: the guard starts at
	// 8192 and the array at 4092. The slack lies in front, where a stray read goes unnoticed.
	char *guard = static_cast<char *>(base) + data_pages * page;
	if (!page_forbid(guard, page)) {
		pages_release(base, (data_pages + 1) * page);
		return -1;
	}
	*g = {base, (data_pages + 1) * page, reinterpret_cast<float *>(guard - bytes)};
	return 0;
}

void guarded_free(guarded *g)
{
	if (g->base)
		pages_release(g->base, g->size);
	*g = {};
}

void *unreadable_page()
{
	// Made once on first use, then shared by every caller and never released; null if it could not
	// be set up.
	static void *const page = [] {
		size_t size = page_size();
		void *p = pages_reserve(size);
		return p && page_forbid(p, size) ? p : nullptr;
	}();
	return page;
}

} // namespace tavro
