// Broken on purpose: the error box without MB_TASKMODAL. Its text and
// caption are right, and it still waits for OK; only its style differs.
#include <windows.h>

#include "mathreport.h"

void tavro::error_box(const char *message) noexcept
{
	MessageBoxA(nullptr, message, "tavro-conform.exe", MB_OK | MB_ICONSTOP);
}
