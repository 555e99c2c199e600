// The DLL's own entry routine: the library keeps no state, so every
// loader notification (attach and detach, process and thread) succeeds.
#include <windows.h>

extern "C" BOOL WINAPI tavro_dll_entry(HINSTANCE, DWORD, LPVOID)
{
	return TRUE;
}
