#include <cstdio>

#include "mathreport.h"

namespace tavro {

void format_message(char (&message)[MESSAGE_SIZE], const char *function, const char *kind) noexcept
{
#ifdef _WIN32
	// msvcrt's own formatter: the DLL links without the C runtime's startup.
	_snprintf(message, MESSAGE_SIZE, "%s: %s error", function, kind);
#else
	std::snprintf(message, MESSAGE_SIZE, "%s: %s error", function, kind);
#endif
	message[MESSAGE_SIZE - 1] = '\0';
}

} // namespace tavro
