#include <windows.h>

#include "mathreport.h"

namespace tavro {

// Called back by EnumThreadWindows, so it must be in the Control Flow Guard
// table: a system that checks the calls to the callbacks it is given (one
// that reports itself as Windows 98 to an old host, say) ends the program
// at a call to a function missing there. The linker lists the functions an
// object refers to by their symbols; the assembler refers to a function of
// the same section by its offset (or not at all), and keeps the symbol only
// for one in a section of its own that the linker may discard, which an
// inline function of external linkage is given.
inline BOOL CALLBACK note_window(HWND, LPARAM found)
{
	*reinterpret_cast<BOOL *>(found) = TRUE;
	return FALSE; // the first window is enough
}

namespace {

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

	// The caption is a tail of the path, so it stays terminated.
	const char *caption = length ? caption_rule({path, length}).data() : FALLBACK_CAPTION;
	MessageBoxA(nullptr, message, caption, box_style());
}

} // namespace tavro
