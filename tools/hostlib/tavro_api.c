/*
 * Locates the library and binds its exports to the function pointers of struct tavro_api. The
 * default path is built on the executable's folder; opening accepts any path, resolves every name
 * and either fills the whole struct or fails with a message. _DEFAULT_SOURCE has to precede the
 * first system header to affect what those headers declare.
 */
#define _DEFAULT_SOURCE
#include "tavro_api.h"

#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

/* The order matters: entry 0 is bound to maxnumtrials and entry 1 + i to stat[i]. */
const char *const tavro_export_names[1 + TAVRO_NSTATS] = {
	"MAXNUMTRIALS", "AVERAGE", "MIN", "MAX", "STDEV",
};

int tavro_exe_dir(char *buf, size_t size)
{
#ifdef _WIN32
	DWORD n = GetModuleFileNameA(NULL, buf, (DWORD)size);
	/* A return equal to size means the path was cut short. */
	if (n == 0 || n >= size)
		return -1;
	char *cut = strrchr(buf, '\\');
#else
	ssize_t n = readlink("/proc/self/exe", buf, size - 1);
	/* readlink neither terminates the string nor reports truncation, so a completely filled buffer
	   is treated as cut. */
	if (n < 0 || (size_t)n >= size - 1)
		return -1;
	buf[n] = '\0';
	char *cut = strrchr(buf, '/');
#endif
	if (!cut)
		return -1;
	/* Keeps the separator, so "/opt/bin/tool" becomes "/opt/bin/" and a file name can be appended
	   directly. */
	cut[1] = '\0';
	return 0;
}

int tavro_default_library(char *buf, size_t size)
{
	static const char beside[] = TAVRO_LIBRARY_NAME;
	if (tavro_exe_dir(buf, size) != 0)
		return -1;
	size_t dir = strlen(buf);
	if (dir + sizeof beside > size)
		return -1;
#ifndef _WIN32
	static const char installed[] = "../lib/" TAVRO_LIBRARY_SONAME;
	strcpy(buf + dir, beside);
	if (access(buf, F_OK) != 0 && dir + sizeof installed <= size) {
		strcpy(buf + dir, installed);
		if (access(buf, F_OK) == 0)
			return 0;
	}
#endif
	/* Neither file was found, or this is Windows: the path beside the executable is returned
	   unchecked, and opening it reports the error. */
	strcpy(buf + dir, beside);
	return 0;
}

#ifdef _WIN32
static void *find_export(void *module, const char *name)
{
	return (void *)GetProcAddress((HMODULE)module, name);
}
#else
static void *find_export(void *module, const char *name)
{
	return dlsym(module, name);
}
#endif

int tavro_api_open(const char *path, struct tavro_api *api, char *error, size_t error_size)
{
	memset(api, 0, sizeof *api);
#ifdef _WIN32
	api->module = (void *)LoadLibraryA(path);
	if (!api->module) {
		snprintf(error, error_size, "cannot load %s (Windows error %lu)", path,
		         (unsigned long)GetLastError());
		return -1;
	}
#else
	api->module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
	if (!api->module) {
		snprintf(error, error_size, "cannot load %s: %s", path, dlerror());
		return -1;
	}
#endif
	void *fn[1 + TAVRO_NSTATS];
	for (int i = 0; i < 1 + TAVRO_NSTATS; i++) {
		fn[i] = find_export(api->module, tavro_export_names[i]);
		if (!fn[i]) {
			snprintf(error, error_size, "%s does not export %s", path, tavro_export_names[i]);
			/* Leaves module NULL, so a later close does nothing. */
			tavro_api_close(api);
			return -1;
		}
	}
	/* Function pointers from void *, as GetProcAddress and dlsym hand them out. */
	memcpy(&api->maxnumtrials, &fn[0], sizeof api->maxnumtrials);
	for (int i = 0; i < TAVRO_NSTATS; i++)
		memcpy(&api->stat[i], &fn[1 + i], sizeof api->stat[i]);
	return 0;
}

void tavro_api_close(struct tavro_api *api)
{
	if (!api->module)
		return;
#ifdef _WIN32
	FreeLibrary((HMODULE)api->module);
#else
	dlclose(api->module);
#endif
	api->module = NULL;
}
