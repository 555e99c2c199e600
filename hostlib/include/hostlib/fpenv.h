/*
 * The caller's floating-point control settings, read and set the way a
 * host may have them: the rounding mode in both x87 and SSE, and the two
 * control registers read and set whole, so that a call that changes any
 * control bit is seen and a host's own settings can be made for a call;
 * on ARM the one control register, FPCR (FPSCR on 32-bit ARM), likewise.
 * Where a register does not exist it reads as 0 and setting it does
 * nothing.
 */
#ifndef TAVRO_FPENV_H
#define TAVRO_FPENV_H

#include <cstdint>

namespace tavro {

enum fp_round { FP_NEAREST, FP_TOWARD_ZERO, FP_UPWARD, FP_DOWNWARD };

struct fp_controls {
	int round;      /* fegetround() */
	uint16_t x87;   /* the x87 control word */
	uint32_t mxcsr; /* MXCSR without its exception flags */
	uint32_t fpcr;  /* ARM: FPCR, or FPSCR without its condition and exception flags */
};

/* ARM's control register as a host sets it: FPCR on AArch64, FPSCR on
   32-bit ARM, which keep the rounding mode (bits 22-23), flush-to-zero
   (24) and default-NaN mode (25) in the same places. */
uint32_t fp_read_arm_control();
void fp_write_arm_control(uint32_t value);

fp_controls fp_read();
bool fp_equal(fp_controls a, fp_controls b);

/* Sets the rounding mode of both units; returns whether both read it back. */
bool fp_set_round(fp_round mode);

const char *fp_round_name(fp_round mode);

/* The two registers whole, exception flags included. */
uint16_t fp_x87();
void fp_set_x87(uint16_t control_word);
uint32_t fp_mxcsr();
void fp_set_mxcsr(uint32_t mxcsr);
/* An empty x87 register stack and the default control word, as after a
   fault left the unit in an unknown state. */
void fp_reset_x87();

/* The x87 control word's rounding (bits 10-11) and precision (bits 8-9). */
inline constexpr uint16_t X87_ROUND = 0x0C00, X87_ROUND_UP = 0x0800, X87_ROUND_ZERO = 0x0C00;
inline constexpr uint16_t X87_PRECISION = 0x0300, X87_SINGLE = 0x0000, X87_EXTENDED = 0x0300;
/* MXCSR's rounding (bits 13-14), denormals-are-zero, flush-to-zero, and
   all its control bits (the exception flags are bits 0-5). */
inline constexpr uint32_t MXCSR_ROUND = 0x6000, MXCSR_ROUND_ZERO = 0x6000;
inline constexpr uint32_t MXCSR_DAZ = 0x0040, MXCSR_FTZ = 0x8000, MXCSR_CONTROL = 0xFFC0;

/* Both registers as they are now; put back when the scope ends. */
class fp_scope {
public:
	fp_scope() : x87_(fp_x87()), mxcsr_(fp_mxcsr()) {}
	~fp_scope() { restore(); }
	fp_scope(const fp_scope &) = delete;
	fp_scope &operator=(const fp_scope &) = delete;

	void restore() const
	{
		fp_set_x87(x87_);
		fp_set_mxcsr(mxcsr_);
	}
	uint16_t x87() const { return x87_; }
	uint32_t mxcsr() const { return mxcsr_; }

private:
	uint16_t x87_;
	uint32_t mxcsr_;
};

/* Runs call as a host that rounds toward zero in both units, with 24-bit
   x87 precision, then puts both registers back; returns the x87 control
   word the call ran under. */
template <typename F> uint16_t fp_as_host_rounding_toward_zero(F &&call)
{
	fp_scope saved;
	const uint16_t x87 = static_cast<uint16_t>((saved.x87() & ~(X87_ROUND | X87_PRECISION)) | X87_ROUND_ZERO | X87_SINGLE);
	fp_set_x87(x87);
	fp_set_mxcsr((saved.mxcsr() & ~MXCSR_ROUND) | MXCSR_ROUND_ZERO);
	call();
	return x87;
}

/* The x87 control word Windows gives every thread: 53-bit precision, round
   to nearest, all exceptions masked. MinGW's startup code sets 0x037F
   (64-bit precision) instead, so a host built with it sets this on each
   thread that calls the library, to be the host Windows makes (which
   matters to the x87 DLL). */
inline constexpr uint16_t FP_WINDOWS_X87 = 0x027F;

/* Sets FP_WINDOWS_X87 on Windows; does nothing elsewhere. */
void fp_windows_default();

} // namespace tavro

#endif
