/*
 * The DLL's own entry routine: the library keeps no state, so every
 * loader notification (attach and detach, process and thread) succeeds.
 */
#include <windows.h>

BOOL WINAPI tavro_dll_entry(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
	(void)instance;
	(void)reason;
	(void)reserved;
	return TRUE;
}
