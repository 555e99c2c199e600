// Broken on purpose: the error box without MB_TASKMODAL. Its text and
// caption are right, and it still waits for OK; only its style differs.
#include <windows.h>

#include "mathreport.h"

void tavro::error_box(const char *message) noexcept
{
	// The caption as the library makes it: the rule on the first 79
	// characters of the host's path.
	char path[tavro::PATH_SIZE];
	DWORD length = GetModuleFileNameA(nullptr, path, tavro::PATH_SIZE);
	if (length >= tavro::PATH_SIZE)
		length = tavro::PATH_SIZE - 1;
	path[length] = '\0';
	const char *caption = length ? tavro::caption_rule({path, length}).data() : tavro::FALLBACK_CAPTION;
	MessageBoxA(nullptr, message, caption, MB_OK | MB_ICONSTOP);
}
