/*
 * Loading tavro32 the way a host does: by file name at run time
 * (LoadLibraryA and GetProcAddress on Windows, dlopen and dlsym elsewhere),
 * every export looked up by its name.
 */
#ifndef TAVRO_API_H
#define TAVRO_API_H

#include <stddef.h>

#include "tavro32.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Indexed by enum tavro_stat order: AVERAGE, MIN, MAX, STDEV. */
#define TAVRO_NSTATS 4

struct tavro_api {
	void *module;
	tavro32_count_fn maxnumtrials;
	tavro32_stat_fn stat[TAVRO_NSTATS];
};

/* The five names in the ordinals' order; the four statistics' names alone,
   indexed like tavro_api's stat. */
extern const char *const tavro_export_names[1 + TAVRO_NSTATS];
extern const char *const *const tavro_stat_names;

/* The library's file name beside the running executable. */
#ifdef _WIN32
#define TAVRO_LIBRARY_NAME "tavro32.dll"
#else
#define TAVRO_LIBRARY_NAME "libtavro32.so"
#endif

/* Fills buf with the directory of the running executable and a separator. */
int tavro_exe_dir(char *buf, size_t size);

/* Fills buf with the library a tool loads when told none: the one beside
   the executable (a build folder, a Windows folder), else, on Linux, the
   one in ../lib of an installed tree (bin/ beside lib/), named without
   the "..". When neither is
   there, the path beside the executable, for the error to name. */
int tavro_default_library(char *buf, size_t size);

/* Loads the library at path and resolves all five exports. On failure
   returns -1 with a message in error naming what failed. */
int tavro_api_open(const char *path, struct tavro_api *api, char *error, size_t error_size);
void tavro_api_close(struct tavro_api *api);

#ifdef __cplusplus
}
#endif

#endif
