#include <windows.h>

#include "mathreport.h"

static BOOL CALLBACK note_window(HWND window, LPARAM found)
{
	(void)window;
	*(BOOL *)found = TRUE;
	return FALSE; /* the first window is enough */
}

static UINT box_style(void)
{
	/* The top bit of GetVersion is clear on the NT line: task-modal there. */
	if (!(GetVersion() & 0x80000000u))
		return MB_OK | MB_ICONSTOP | MB_TASKMODAL;

	BOOL owns_window = FALSE;
	EnumThreadWindows(GetCurrentThreadId(), note_window, (LPARAM)&owns_window);
	return MB_OK | MB_ICONSTOP | (owns_window ? MB_TASKMODAL : MB_SYSTEMMODAL);
}

void tavro_error_box(const char *message)
{
	char path[TAVRO_PATH_SIZE];
	DWORD length = GetModuleFileNameA(NULL, path, TAVRO_PATH_SIZE);

	/* Older Windows leave a path cut to the buffer unterminated: cut it to
	   79 characters and terminate it here. */
	if (length >= TAVRO_PATH_SIZE)
		length = TAVRO_PATH_SIZE - 1;
	path[length] = '\0';

	const char *caption = length ? tavro_caption_rule(path) : TAVRO_FALLBACK_CAPTION;
	MessageBoxA(NULL, message, caption, box_style());
}
