/*
 * The handler of the probe's SEH frame. Any exception that the callee does
 * not handle itself reaches it; the probe then resumes at
 * tavro_probe_recover instead of letting the fault end the process.
 */
#include <windows.h>

#include <cstdint>

/* Shared with probe_i686.S, by their C names. */
extern "C" {

uint32_t tavro_probe_fault_code;
uint32_t tavro_probe_fault_address;

void tavro_probe_recover(void);

EXCEPTION_DISPOSITION __cdecl tavro_probe_seh(EXCEPTION_RECORD *record, void *, CONTEXT *context, void *)
{
	/* Unwinds pass through; a non-continuable exception cannot be resumed. */
	if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND | EXCEPTION_NONCONTINUABLE))
		return ExceptionContinueSearch;
	tavro_probe_fault_code = record->ExceptionCode;
	tavro_probe_fault_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->ExceptionAddress));
	context->Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(tavro_probe_recover));
	return ExceptionContinueExecution;
}

}
