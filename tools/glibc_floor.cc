// Linked into the Linux tools so that they run on every glibc from 2.17 on,
// although they are built against a newer one (see tools/CMakeLists.txt).
//
// The C++ runtime is linked in statically; what it and the startup code
// still take from glibc is bound here to the oldest version glibc gives it
// on this architecture. The linker sends each reference to NAME to
// __wrap_NAME (--wrap=NAME), which calls NAME@OLDEST. Two of them are newer
// than 2.17 with no older version at all, and are provided here instead:
// __libc_single_threaded (2.32) and _dl_find_object (2.35).
// scripts/check-glibc-floor checks the result.
#include <cstddef>
#include <cstdint>

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#if defined(__x86_64__)
#define TAVRO_GLIBC_OLDEST "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define TAVRO_GLIBC_OLDEST "GLIBC_2.17"
#elif defined(__arm__) && defined(__ARM_EABI__)
#define TAVRO_GLIBC_OLDEST "GLIBC_2.4"
#else
#error "the glibc floor names the oldest symbol versions of x86-64, aarch64 and 32-bit ARM (EABI) only"
#endif

#define TAVRO_OLDEST(name) __asm__(".symver tavro_oldest_" #name ", " #name "@" TAVRO_GLIBC_OLDEST)

using start_main = int (*)(int, char **, char **);
using init_function = void (*)(int, char **, char **);

extern "C" {

int tavro_oldest___libc_start_main(start_main, int, char **, init_function, void (*)(), void (*)(), void *);
void *tavro_oldest_dlopen(const char *, int);
void *tavro_oldest_dlsym(void *, const char *);
char *tavro_oldest_dlerror();
int tavro_oldest_dlclose(void *);
int tavro_oldest_pthread_once(pthread_once_t *, void (*)());
int tavro_oldest___pthread_key_create(pthread_key_t *, void (*)(void *));
int tavro_oldest_dl_iterate_phdr(int (*)(dl_phdr_info *, std::size_t, void *), void *);
TAVRO_OLDEST(__libc_start_main);
TAVRO_OLDEST(dlopen);
TAVRO_OLDEST(dlsym);
TAVRO_OLDEST(dlerror);
TAVRO_OLDEST(dlclose);
TAVRO_OLDEST(pthread_once);
TAVRO_OLDEST(__pthread_key_create);
TAVRO_OLDEST(dl_iterate_phdr);

// Made by the linker and crti.o: the program's own constructors.
extern init_function __init_array_start[] __attribute__((visibility("hidden")));
extern init_function __init_array_end[] __attribute__((visibility("hidden")));
void _init();

}

namespace {

// Before glibc 2.34 the program ran its constructors itself, through the
// function its startup code passed to __libc_start_main; since then the
// startup code passes none and glibc finds them. Every glibc runs the one
// that is passed, so one is always passed.
void run_constructors(int argc, char **argv, char **envp)
{
	_init();
	for (init_function *f = __init_array_start; f != __init_array_end; ++f)
		(*f)(argc, argv, envp);
}

struct find_object {
	std::uintptr_t pc;
	dl_find_object *result;
	bool found;
};

int find_in_object(dl_phdr_info *info, std::size_t, void *data) noexcept
{
	auto &search = *static_cast<find_object *>(data);
	std::uintptr_t start = UINTPTR_MAX, end = 0;
	const void *eh_frame = nullptr;
	bool holds_pc = false;
	for (int i = 0; i < info->dlpi_phnum; ++i) {
		const auto &segment = info->dlpi_phdr[i];
		const std::uintptr_t from = info->dlpi_addr + segment.p_vaddr;
		if (segment.p_type == PT_LOAD) {
			start = from < start ? from : start;
			end = from + segment.p_memsz > end ? from + segment.p_memsz : end;
			holds_pc |= search.pc >= from && search.pc < from + segment.p_memsz;
		} else if (segment.p_type == PT_GNU_EH_FRAME) {
			eh_frame = reinterpret_cast<const void *>(from);
		}
	}
	if (!holds_pc)
		return 0;
	*search.result = {};
	search.result->dlfo_map_start = reinterpret_cast<void *>(start);
	search.result->dlfo_map_end = reinterpret_cast<void *>(end);
	search.result->dlfo_eh_frame = const_cast<void *>(eh_frame);
	search.found = true;
	return 1;
}

} // namespace

extern "C" {

int __wrap___libc_start_main(start_main main, int argc, char **argv, init_function init,
	void (*fini)(), void (*rtld_fini)(), void *stack_end)
{
	return tavro_oldest___libc_start_main(main, argc, argv, init ? init : run_constructors,
		fini, rtld_fini, stack_end);
}

void *__wrap_dlopen(const char *file, int mode) { return tavro_oldest_dlopen(file, mode); }
void *__wrap_dlsym(void *handle, const char *name) { return tavro_oldest_dlsym(handle, name); }
char *__wrap_dlerror() { return tavro_oldest_dlerror(); }
int __wrap_dlclose(void *handle) { return tavro_oldest_dlclose(handle); }

int __wrap_pthread_once(pthread_once_t *once, void (*routine)())
{
	return tavro_oldest_pthread_once(once, routine);
}

int __wrap___pthread_key_create(pthread_key_t *key, void (*destructor)(void *))
{
	return tavro_oldest___pthread_key_create(key, destructor);
}

// False: the runtime never takes the process for single-threaded, and so
// always uses atomic reference counts.
char __wrap___libc_single_threaded = 0;

// What the unwinder asks of glibc 2.35 (the loaded object holding pc and
// its exception frame header), found the way it did before: by walking
// the program headers.
int __wrap__dl_find_object(void *pc, dl_find_object *result)
{
	find_object search{reinterpret_cast<std::uintptr_t>(pc), result, false};
	tavro_oldest_dl_iterate_phdr(find_in_object, &search);
	return search.found ? 0 : -1;
}

#if defined(__x86_64__)
// memcpy@GLIBC_2.14 is the same copy without the promise for overlapping
// buffers that the older one kept.
void *tavro_oldest_memcpy(void *, const void *, std::size_t);
TAVRO_OLDEST(memcpy);
void *__wrap_memcpy(void *to, const void *from, std::size_t size)
{
	return tavro_oldest_memcpy(to, from, size);
}
#endif

}
