/*
 * Reads, sets and compares the thread's floating-point controls: the rounding mode, the x87
 * control word, MXCSR and ARM's control register. The raw accessors read 0 and write nothing on a
 * processor without that register, so fp_read and fp_equal work unchanged on each build.
 * fp_set_round goes through the C library, then reads the registers back to confirm it.
 */
#include "hostlib/fpenv.h"

#include <array>
#include <cfenv>

#if defined(__i386__) || defined(__x86_64__)
#define TAVRO_FPENV_X86 1
#endif

namespace tavro {

namespace {

struct mode {
	int fe;            /* the <cfenv> name */
	unsigned rc;       /* x87 control word bits 10-11 and MXCSR bits 13-14 hold the same code */
	const char *name;
};

// Indexed directly by fp_round, with no range check, so the rows must keep that enum's order.
constexpr std::array<mode, 4> modes = {{
	{FE_TONEAREST, 0, "to nearest"},
	{FE_TOWARDZERO, 3, "toward zero"},
	{FE_UPWARD, 2, "upward"},
	{FE_DOWNWARD, 1, "downward"},
}};

} // namespace

uint16_t fp_x87()
{
	uint16_t cw = 0;
#ifdef TAVRO_FPENV_X86
	__asm__ volatile("fnstcw %0" : "=m"(cw));
#endif
	return cw;
}

void fp_set_x87(uint16_t control_word)
{
#ifdef TAVRO_FPENV_X86
	__asm__ volatile("fldcw %0" : : "m"(control_word));
#else
	(void)control_word;
#endif
}

uint32_t fp_mxcsr()
{
	uint32_t csr = 0;
#if defined(TAVRO_FPENV_X86) && (defined(__SSE__) || defined(__x86_64__))
	__asm__ volatile("stmxcsr %0" : "=m"(csr));
#endif
	return csr;
}

void fp_set_mxcsr(uint32_t mxcsr)
{
#if defined(TAVRO_FPENV_X86) && (defined(__SSE__) || defined(__x86_64__))
	__asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
#else
	(void)mxcsr;
#endif
}

void fp_reset_x87()
{
#ifdef TAVRO_FPENV_X86
	// Besides restoring control word 0x037F, this empties the register stack and clears the
	// exception flags.
	__asm__ volatile("fninit");
#endif
}

uint32_t fp_read_arm_control()
{
#if defined(__aarch64__)
	uint64_t value;
	__asm__ volatile("mrs %0, fpcr" : "=r"(value));
	return static_cast<uint32_t>(value);
#elif defined(__arm__)
	uint32_t value;
	__asm__ volatile("vmrs %0, fpscr" : "=r"(value));
	// FPSCR mixes controls with condition flags (bits 28-31) and sticky exception flags (0-4 and
	// 7); only the controls are kept.
	return value & ~0xF000009Fu;
#else
	return 0;
#endif
}

void fp_write_arm_control([[maybe_unused]] uint32_t value)
{
#if defined(__aarch64__)
	const uint64_t wide = value;
	__asm__ volatile("msr fpcr, %0" : : "r"(wide));
#elif defined(__arm__)
	uint32_t flags;
	__asm__ volatile("vmrs %0, fpscr" : "=r"(flags));
	// The live flags are merged back, so restoring a saved control value does not disturb them.
	const uint32_t whole = (value & ~0xF000009Fu) | (flags & 0xF000009Fu);
	__asm__ volatile("vmsr fpscr, %0" : : "r"(whole));
#endif
}

fp_controls fp_read()
{
	// MXCSR's low six bits are sticky exception flags; left in, ordinary inexact arithmetic would
	// make fp_equal report a change.
	return {std::fegetround(), fp_x87(), fp_mxcsr() & ~0x3Fu, fp_read_arm_control()};
}

bool fp_equal(fp_controls a, fp_controls b)
{
	return a.round == b.round && a.x87 == b.x87 && a.mxcsr == b.mxcsr && a.fpcr == b.fpcr;
}

bool fp_set_round(fp_round mode)
{
	const auto &m = modes[mode];
	if (std::fesetround(m.fe) != 0)
		return false;
	fp_controls c = fp_read();
#ifdef TAVRO_FPENV_X86
	// For upward, a control word of 0x0B7F gives 2 here, matching rc.
	if (((c.x87 >> 10) & 3u) != m.rc)
		return false;
#if defined(__SSE__) || defined(__x86_64__)
	if (((c.mxcsr >> 13) & 3u) != m.rc)
		return false;
#endif
#elif defined(__aarch64__) || defined(__arm__)
	// FPCR.RMode for each fp_round: nearest 0, toward zero 3, upward 1, downward 2.
	constexpr unsigned rmode[] = {0, 3, 1, 2};
	if (((c.fpcr >> 22) & 3u) != rmode[mode])
		return false;
#endif
	return c.round == m.fe;
}

const char *fp_round_name(fp_round mode)
{
	return modes[mode].name;
}

void fp_windows_default()
{
#if defined(_WIN32)
	fp_set_x87(FP_WINDOWS_X87);
#endif
}

} // namespace tavro
