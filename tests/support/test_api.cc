#include "test_api.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "hostlib/fpenv.h"

using namespace tavro;

// Before any test runs, the main thread gets the control word Windows
// would have given it (MinGW's startup code set another).
static const bool windows_default_set = (fp_windows_default(), true);

const library_api &test_api()
{
	static library_api api;
	static bool loaded;
	if (!loaded) {
		std::string path;
		if (const char *env = std::getenv("TAVRO32_LIBRARY"); env && *env) {
			path = env;
		} else {
#ifdef _WIN32
			path = TAVRO_LIBRARY_NAME; /* by name: the loader looks beside the executable */
#else
			if (std::optional<std::string> beside = default_library())
				path = *beside;
#endif
		}
		const result<library_api> opened = open_library(path);
		if (!opened) {
			std::fprintf(stderr, "%s\n", opened.error().c_str());
			std::abort();
		}
		api = *opened;
		loaded = true;
	}
	return api;
}

#ifdef _WIN32
HMODULE test_dll()
{
	return static_cast<HMODULE>(test_api().module);
}
#endif
