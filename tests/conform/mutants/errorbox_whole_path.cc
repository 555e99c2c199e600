// Broken on purpose: the error box captioned with the whole path of the
// program, where the rule takes the part after its last backslash.
#include <windows.h>

#include "mathreport.h"

namespace tavro {
namespace {

BOOL CALLBACK note_window(HWND, LPARAM found)
{
	*reinterpret_cast<BOOL *>(found) = TRUE;
	return FALSE; // the first window is enough
}

UINT box_style() noexcept
{
	// The top bit of GetVersion is clear on the NT line: task-modal there.
	if (!(GetVersion() & 0x80000000u))
		return MB_OK | MB_ICONSTOP | MB_TASKMODAL;

	BOOL owns_window = FALSE;
	EnumThreadWindows(GetCurrentThreadId(), note_window, reinterpret_cast<LPARAM>(&owns_window));
	return MB_OK | MB_ICONSTOP | (owns_window ? MB_TASKMODAL : MB_SYSTEMMODAL);
}

} // namespace

void error_box(const char *message) noexcept
{
	char path[PATH_SIZE];
	DWORD length = GetModuleFileNameA(nullptr, path, PATH_SIZE);

	// Older Windows leave a path cut to the buffer unterminated: cut it to
	// 79 characters and terminate it here.
	if (length >= PATH_SIZE)
		length = PATH_SIZE - 1;
	path[length] = '\0';

	// Broken on purpose: the whole path as the caption, not the rule's tail.
	const char *caption = length ? path : FALLBACK_CAPTION;
	MessageBoxA(nullptr, message, caption, box_style());
}

} // namespace tavro
