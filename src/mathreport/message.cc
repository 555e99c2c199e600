#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

#include "checked_snprintf.h"
#include "mathreport.h"

namespace tavro {

void compose_message(char (&message)[MESSAGE_SIZE], const char *function, const char *kind) noexcept
{
#ifdef _WIN32
	// USER32's own formatter, which every 32-bit Windows has: the DLL
	// imports nothing from a C runtime. format_message has checked that
	// the text fits.
	wsprintfA(message, BOX_FORMAT, function, kind);
#else
	checked_snprintf(message, MESSAGE_SIZE, BOX_FORMAT, function, kind);
#endif
}

} // namespace tavro
