#ifndef TAVRO_TEST_API_H
#define TAVRO_TEST_API_H

#include <cstdint>
#include <string>

#include "hostlib/api.h"
#include "hostlib/hex.h"

/* The library under test, loaded once: the file named by TAVRO32_LIBRARY,
   else the library beside the test executable, found the way a host finds it. */
const tavro::library_api &test_api();

#ifdef _WIN32
/* The DLL under test as Windows knows it: the HMODULE test_api() loaded. */
struct HINSTANCE__;
HINSTANCE__ *test_dll();
#endif

/* "0x7FEFFFFFD7B9609A": how results are compared and reported. */
using tavro::hex64;

#endif
