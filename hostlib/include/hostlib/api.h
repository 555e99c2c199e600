/*
 * Loading tavro32 the way a host does: by file name at run time
 * (LoadLibraryA and GetProcAddress on Windows, dlopen and dlsym elsewhere),
 * every export looked up by its name. A C++ header for the tools and the
 * tests; what a host written in C includes is tavro32.h.
 */
#ifndef TAVRO_API_H
#define TAVRO_API_H

#include <optional>
#include <string>

#include "hostlib/result.h"
#include "hostlib/stat_kind.h"
#include "tavro32.h"
#include "tavro32_contract.h"

/* The statistics, in the export table's order (tavro32_exports.h), which
   is enum stat_kind's. */
#define TAVRO_NSTATS (0 TAVRO32_EXPORTS(TAVRO_EXPORT_SKIP, TAVRO_EXPORT_ONE))

namespace tavro {

struct library_api {
	void *module = nullptr;
	tavro32_count_fn maxnumtrials;
	tavro32_stat_fn stat[TAVRO_NSTATS];
};

/* The exports' names in the ordinals' order; the statistics' names alone,
   indexed like library_api's stat. */
inline constexpr const char *export_names[1 + TAVRO_NSTATS] = {
	TAVRO32_EXPORTS(TAVRO_EXPORT_NAME, TAVRO_EXPORT_NAME)
};
inline constexpr const char *const *stat_names = export_names + 1;
/* The same as one text: "MAXNUMTRIALS, AVERAGE, ...". */
#define TAVRO_EXPORT_LISTED(name, ordinal, bytes) ", " #name
inline constexpr const char *export_list = &(TAVRO32_EXPORTS(TAVRO_EXPORT_LISTED, TAVRO_EXPORT_LISTED))[2];
#undef TAVRO_EXPORT_LISTED

/* The library's file name beside the running executable. */
#ifdef _WIN32
#define TAVRO_LIBRARY_NAME "tavro32.dll"
#else
#define TAVRO_LIBRARY_NAME "libtavro32.so"
#endif

/* The directory of the running executable with its separator; nothing
   when it cannot be found. */
std::optional<std::string> exe_dir();

/* The library a tool loads when told none: the one beside the executable
   (a build folder, a Windows folder), else, on Linux, the one in ../lib of
   an installed tree (bin/ beside lib/), named without the "..", else the
   one in ../lib/TRIPLET, where a Debian package installs it. When
   neither is there, the path beside the executable, for the error to name.
   Nothing when the executable's folder cannot be found. */
std::optional<std::string> default_library();

/* Loads the library at path and resolves all five exports; or says what
   failed. */
result<library_api> open_library(const std::string &path);
void close_library(library_api &api);

} // namespace tavro

#endif
