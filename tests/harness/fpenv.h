/*
 * The caller's floating-point control settings, read and set the way a
 * host may have them: the rounding mode in both x87 and SSE, and the two
 * control registers read back whole, so that a call that changes any
 * control bit is seen; on ARM the one control register, FPCR (FPSCR on
 * 32-bit ARM), likewise.
 */
#ifndef TAVRO_FPENV_H
#define TAVRO_FPENV_H

#include <cstdint>

enum fp_round { FP_NEAREST, FP_TOWARD_ZERO, FP_UPWARD, FP_DOWNWARD };

struct fp_controls {
	int round;      /* fegetround() */
	uint16_t x87;   /* the x87 control word */
	uint32_t mxcsr; /* MXCSR without its exception flags */
	uint32_t fpcr;  /* ARM: FPCR, or FPSCR without its condition and exception flags */
};

/* ARM's control register as a host sets it (0 elsewhere): FPCR on AArch64,
   FPSCR on 32-bit ARM, which keep the rounding mode (bits 22-23),
   flush-to-zero (24) and default-NaN mode (25) in the same places. */
uint32_t fp_read_arm_control();
void fp_write_arm_control(uint32_t value);

fp_controls fp_read();
bool fp_equal(fp_controls a, fp_controls b);

/* Sets the rounding mode of both units; returns 0 when both read it back. */
int fp_set_round(fp_round mode);

const char *fp_round_name(fp_round mode);

/* The x87 control word Windows gives every thread: 53-bit precision, round
   to nearest, all exceptions masked. MinGW's startup code sets 0x037F
   (64-bit precision) instead, so a test host built with it sets this on
   each thread that calls the library, to be the host Windows makes. */
inline constexpr uint16_t FP_WINDOWS_X87 = 0x027F;

/* Sets FP_WINDOWS_X87 on 32-bit Windows; does nothing elsewhere. */
void fp_windows_default();

#endif
