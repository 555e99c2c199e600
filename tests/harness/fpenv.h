/*
 * The caller's floating-point control settings, read and set the way a
 * host may have them: the rounding mode in both x87 and SSE, and the two
 * control registers read back whole, so that a call that changes any
 * control bit is seen.
 */
#ifndef TAVRO_FPENV_H
#define TAVRO_FPENV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum fp_round { FP_NEAREST, FP_TOWARD_ZERO, FP_UPWARD, FP_DOWNWARD };

struct fp_controls {
	int round;      /* fegetround() */
	uint16_t x87;   /* the x87 control word */
	uint32_t mxcsr; /* MXCSR without its exception flags */
};

struct fp_controls fp_read(void);
int fp_equal(struct fp_controls a, struct fp_controls b);

/* Sets the rounding mode of both units; returns 0 when both read it back. */
int fp_set_round(enum fp_round mode);

const char *fp_round_name(enum fp_round mode);

/* The x87 control word Windows gives every thread: 53-bit precision, round
   to nearest, all exceptions masked. MinGW's startup code sets 0x037F
   (64-bit precision) instead, so a test host built with it sets this on
   each thread that calls the library, to be the host Windows makes. */
#define FP_WINDOWS_X87 0x027F

/* Sets FP_WINDOWS_X87 on 32-bit Windows; does nothing elsewhere. */
void fp_windows_default(void);

#ifdef __cplusplus
}
#endif

#endif
