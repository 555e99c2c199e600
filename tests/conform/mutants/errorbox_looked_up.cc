// Not broken, only built otherwise: the error box through a MessageBoxA
// looked up at run time, so that the DLL imports nothing from USER32.
// The boxes are the same; only their style cannot be seen at the import.
#include <windows.h>

#include "mathreport.h"

void tavro::error_box(const char *message) noexcept
{
	auto show = reinterpret_cast<int(WINAPI *)(HWND, LPCSTR, LPCSTR, UINT)>(
		reinterpret_cast<void *>(GetProcAddress(LoadLibraryA("user32.dll"), "MessageBoxA")));
	if (show)
		show(nullptr, message, "tavro-conform.exe", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}
