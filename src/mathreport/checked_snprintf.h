// checked_snprintf(buffer, size, format, ...): std::snprintf, checked
// against the buffer's size when the library is built with FORTIFY_SOURCE
// (cmake/Hardening.cmake) by every compiler. glibc's headers give the
// checked form to GCC alone in C++ (it needs GCC's __builtin_va_arg_pack);
// for clang (the ARM Linux builds) this is the form they give C programs.
#pragma once

#include <cstdio>

#if defined(__clang__) && defined(__USE_FORTIFY_LEVEL) && __USE_FORTIFY_LEVEL > 0
#define checked_snprintf(buffer, size, ...) \
	__builtin___snprintf_chk(buffer, size, __USE_FORTIFY_LEVEL - 1, __builtin_object_size(buffer, 1), __VA_ARGS__)
#else
#define checked_snprintf(buffer, size, ...) std::snprintf(buffer, size, __VA_ARGS__)
#endif
