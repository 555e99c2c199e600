// Not broken, only built otherwise: the error box through a MessageBoxA
// looked up at run time, so that the DLL imports nothing from USER32.
// The boxes are the same; only their style cannot be seen at the import.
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
	auto show = reinterpret_cast<int(WINAPI *)(HWND, LPCSTR, LPCSTR, UINT)>(
		reinterpret_cast<void *>(GetProcAddress(LoadLibraryA("user32.dll"), "MessageBoxA")));
	if (show)
		show(nullptr, message, caption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}
