/*
 * Calling an export exactly as a Windows host does (stdcall on i686, the
 * x64 convention on x86-64), and looking at what the call left behind:
 * where the stack pointer ended up, whether the callee-saved registers came
 * back, and whether the floating-point control settings were touched. One
 * probe at a time (the state is static).
 */
#ifndef TAVRO_PROBE_H
#define TAVRO_PROBE_H

#include <stdint.h>

#ifdef __cplusplus
namespace tavro {
extern "C" {
#endif

#if defined(__x86_64__)
/* x64: the callee keeps RBX, RBP, RDI, RSI, R12 to R15 and XMM6 to XMM15,
   and returns with RSP where the call found it (the caller owns the stack,
   arguments and the 32-byte home area alike). The probe loads these into
   them; XMM6 + i gets PROBE_XMM_LO + i in its low and PROBE_XMM_HI + i in
   its high quadword. */
#define PROBE_RBX 0xB0B1B2B3B4B5B6B7ull
#define PROBE_RBP 0xE0E1E2E3E4E5E6E7ull
#define PROBE_RDI 0xD0D1D2D3D4D5D6D7ull
#define PROBE_RSI 0x5051525354555657ull
#define PROBE_R12 0x1C1C2C3C4C5C6C7Cull
#define PROBE_R13 0x1D1D2D3D4D5D6D7Dull
#define PROBE_R14 0x1E1E2E3E4E5E6E7Eull
#define PROBE_R15 0x1F1F2F3F4F5F6F7Full
#define PROBE_XMM_LO 0x6600000000000066ull
#define PROBE_XMM_HI 0x9900000000000099ull

/* The order of gpr[] below. */
#define PROBE_GPR_NAMES {"RBX", "RBP", "RDI", "RSI", "R12", "R13", "R14", "R15"}
#define PROBE_GPR_VALUES {PROBE_RBX, PROBE_RBP, PROBE_RDI, PROBE_RSI, PROBE_R12, PROBE_R13, PROBE_R14, PROBE_R15}

/* probe_x86_64.S writes this layout; the offsets are checked there. */
struct probe_result {
	int64_t stack_delta;    /* RSP after the call minus RSP at it: 0 */
	uint64_t rax;           /* the function value */
	uint64_t gpr[8];        /* RBX, RBP, RDI, RSI, R12 .. R15 after the call */
	uint64_t xmm[10][2];    /* XMM6 .. XMM15 after the call, low and high quadword */
	uint16_t fpucw_before, fpucw_after;
	uint32_t mxcsr_before, mxcsr_after;
	uint32_t fault_code;    /* the exception that left the callee, or 0; the rest is then void */
	uint64_t fault_address; /* where it happened */
	uint32_t fault_unwound; /* the strict walk from the fault gave back the probe's frame and registers */
};

/* Calls fn with args[0] .. args[nargs-1] (nargs at most 4) in RCX, RDX, R8
   and R9, from a 16-byte aligned stack with the home area reserved. The
   probe's frame has unwind information and an exception handler of its
   own, as a compiled __try/__except block has: a fault in fn that the
   system's unwinder can walk back through fn's frames to the probe ends
   the call, and is reported in fault_code. Wine's unwinder is lenient
   where Windows' is not (it follows RBP chains through code without unwind
   information), so the handler also walks from the fault as Windows does,
   by the function table and else the leaf rule, and sets fault_unwound
   when that walk gives back the probe's frame with the registers it called
   with (the context a __except block would resume in). */
void tavro_probe_call(const void *fn, uintptr_t nargs, const uintptr_t *args, struct probe_result *out);
#else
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

#endif

#ifdef __cplusplus
}
} // namespace tavro
#endif

#endif
