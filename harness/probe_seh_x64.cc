/*
 * The language-specific handler of the x64 probe's frame. The system's
 * dispatcher calls it for an exception raised in the callee only after it
 * has walked from the faulting instruction back through every frame of the
 * callee with their unwind information; the probe then resumes at
 * tavro_probe_recover instead of letting the fault end the process.
 */
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "harness/probe.h"

/* Shared with probe_x86_64.S, by their C names. */
extern "C" {
extern uint32_t tavro_probe_fault_code;
extern uint64_t tavro_probe_fault_address;
extern uint32_t tavro_probe_fault_unwound;
extern uint64_t tavro_probe_frame_rsp;

void tavro_probe_recover(void);
void tavro_probe_return_address(void);
EXCEPTION_DISPOSITION tavro_probe_seh(EXCEPTION_RECORD *record, void *frame, CONTEXT *context, void *dispatcher);
}

namespace {

/* The host's nonvolatile registers as a context holds them: what the
   probe loaded before the call. */
int holds_the_probes_registers(const CONTEXT *c)
{
	const uint64_t want[] = PROBE_GPR_VALUES;
	const uint64_t got[] = {c->Rbx, c->Rbp, c->Rdi, c->Rsi, c->R12, c->R13, c->R14, c->R15};
	if (std::memcmp(want, got, sizeof want) != 0)
		return 0;
	const M128A *xmm = &c->Xmm6;
	for (int i = 0; i < 10; i++)
		if (xmm[i].Low != PROBE_XMM_LO + (uint64_t)i || (uint64_t)xmm[i].High != PROBE_XMM_HI + (uint64_t)i)
			return 0;
	return 1;
}

/* The walk Windows' dispatcher makes from a fault towards the handlers: a
   function with an entry in its module's function table is unwound by its
   unwind codes; one without is taken for a leaf, its return address at
   RSP. Returns 1 when the walk lands on the probe's return address with
   the stack pointer the probe called from and the nonvolatile registers
   the probe called with: the context a __except block resumes in. A DLL
   without unwind information may still be walked through by chance (the
   leaf rule steps over the slots of its frame one by one), but the
   registers its frames saved are then not restored. */
uint32_t strict_walk_reaches_probe(const CONTEXT *fault)
{
	CONTEXT c = *fault;
	for (int frames = 0; frames < 64; frames++) {
		if (c.Rip == reinterpret_cast<DWORD64>(tavro_probe_return_address) && c.Rsp == tavro_probe_frame_rsp)
			return (uint32_t)holds_the_probes_registers(&c);
		if (c.Rsp < fault->Rsp || c.Rsp >= tavro_probe_frame_rsp)
			return 0;
		DWORD64 base = 0;
		RUNTIME_FUNCTION *entry = RtlLookupFunctionEntry(c.Rip, &base, NULL);
		if (entry) {
			void *handler_data;
			DWORD64 establisher;
			RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, c.Rip, entry, &c, &handler_data, &establisher, NULL);
		} else {
			c.Rip = *(const DWORD64 *)(uintptr_t)c.Rsp;
			c.Rsp += 8;
		}
	}
	return 0;
}

} // namespace

EXCEPTION_DISPOSITION tavro_probe_seh(EXCEPTION_RECORD *record, void *, CONTEXT *context, void *)
{
	/* Unwinds pass through; a non-continuable exception cannot be resumed. */
	if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND | EXCEPTION_NONCONTINUABLE))
		return ExceptionContinueSearch;
	tavro_probe_fault_code = record->ExceptionCode;
	tavro_probe_fault_address = (uint64_t)(uintptr_t)record->ExceptionAddress;
	tavro_probe_fault_unwound = strict_walk_reaches_probe(context);
	context->Rip = reinterpret_cast<DWORD64>(tavro_probe_recover);
	return ExceptionContinueExecution;
}
