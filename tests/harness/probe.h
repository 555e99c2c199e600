/*
 * Calling an export exactly as a 32-bit Windows host does, and looking at
 * what the call left behind: where the stack pointer ended up, whether the
 * callee-saved registers came back, and whether the floating-point control
 * settings were touched. One probe at a time (the state is static).
 */
#ifndef TAVRO_PROBE_H
#define TAVRO_PROBE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The values the probe loads into the callee-saved registers. */
#define PROBE_EBX 0xB1B2B3B4u
#define PROBE_ESI 0x51525354u
#define PROBE_EDI 0xD1D2D3D4u
#define PROBE_EBP 0xE1E2E3E4u

struct probe_result {
	int32_t stack_delta;    /* ESP after the call minus ESP before the pushes: 0 for stdcall */
	uint32_t eax;           /* the function value */
	uint32_t ebx, esi, edi, ebp;
	uint16_t fpucw_before, fpucw_after;
	uint32_t mxcsr_before, mxcsr_after;
	uint32_t fault_code;    /* the exception that left the callee, or 0; the rest is then void */
	uint32_t fault_address; /* where it happened */
};

/* Pushes args[nargs-1] .. args[0] and calls fn. A fault in fn (an access
   violation, say) does not end the process: the call is abandoned and the
   fault is reported in fault_code. */
void tavro_probe_call(const void *fn, uint32_t nargs, const uint32_t *args, struct probe_result *out);

#ifdef __cplusplus
}
#endif

#endif
