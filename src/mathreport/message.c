#include <stdio.h>

#include "mathreport.h"

void tavro_format_message(char message[TAVRO_MESSAGE_SIZE], const char *function, const char *kind)
{
#ifdef _WIN32
	/* msvcrt's own formatter: the DLL links without the C runtime's startup. */
	_snprintf(message, TAVRO_MESSAGE_SIZE, "%s: %s error", function, kind);
#else
	snprintf(message, TAVRO_MESSAGE_SIZE, "%s: %s error", function, kind);
#endif
	message[TAVRO_MESSAGE_SIZE - 1] = '\0';
}
