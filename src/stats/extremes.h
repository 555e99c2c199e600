// The running extremes of MIN and MAX, two ways.
//
// The sequential loop keeps the running extreme in the caller's result
// location and compares each widened outcome with it, in index order. It
// runs whenever the result location overlaps the outcomes (a store there
// changes outcomes still to come), for counts too small to gain from
// vectors, and wherever a vector path is not known to read every outcome
// exactly.
//
// The vector fold finds the same outcome without that order. MAX's loop
// ends with outcome 0 if it is a NaN (nothing compares greater), else with
// the first of the largest ordered outcomes. MIN's loop lets every NaN
// replace the running minimum and the outcome after a NaN replace that
// NaN, so it ends with the last NaN if that is the last outcome, else with
// the first of the smallest outcomes after the last NaN. "The first of the
// extremes" can be found in any order: the only equal values with
// different bits are +0 and -0, so a zero extreme is looked up once more,
// in index order. The result is one outcome, widened exactly, and is
// stored once at the end; rounding and flush-to-zero cannot change it.
// Denormals-are-zero could (the vector instructions would read subnormal
// outcomes as zeros), and so could ARM's flush-to-zero, which reads them so
// too: hosts that set either take the sequential loop, which widens every
// outcome from its bits, found by the same arithmetic test the loop uses
// (conversion_is_exact).
#ifndef TAVRO32_EXTREMES_H
#define TAVRO32_EXTREMES_H

#include <bit>
#include <cstdint>

#include "arith.h"

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2_MATH__))
#define TAVRO_EXTREMES_VECTOR 1
#define TAVRO_EXTREMES_X86 1
#include <immintrin.h>
#if defined(_WIN32) && !defined(_WIN64)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif
#elif defined(__aarch64__) || defined(_M_ARM64)
#define TAVRO_EXTREMES_VECTOR 1
#define TAVRO_EXTREMES_NEON 1
#include <arm_neon.h>
#endif

namespace tavro::extremes {

// Everything here is inlined into MIN and MAX: clang gives an out-of-line
// copy of an inline function in the ARM64 DLL no unwind entry.
template <auto widen>
[[gnu::always_inline]] inline void running_min(double *result, const float *outcomes, std::int32_t n) noexcept
{
	// Element 0 is read whatever the count; the running minimum lives in *result.
	*result = widen(outcomes[0]);
	for (std::int32_t i = 1; i < n; i++) {
		const double x = widen(outcomes[i]);
		// "Not >=": an outcome unordered with the running minimum replaces it;
		// an equal one (+0.0 against -0.0) does not.
		if (!(x >= *result)) [[unlikely]]
			*result = x;
	}
}

template <auto widen>
[[gnu::always_inline]] inline void running_max(double *result, const float *outcomes, std::int32_t n) noexcept
{
	// Element 0 is read whatever the count; the running maximum lives in *result.
	*result = widen(outcomes[0]);
	for (std::int32_t i = 1; i < n; i++) {
		const double x = widen(outcomes[i]);
		// Strictly greater: an unordered outcome, or an equal one, never replaces.
		if (x > *result) [[unlikely]]
			*result = x;
	}
}

// Whether any of the result location's 8 bytes lies among the outcomes'
// 4 * max(n, 1) bytes.
inline bool overlaps(const double *result, const float *outcomes, std::int32_t n) noexcept
{
	const auto r = reinterpret_cast<std::uintptr_t>(result);
	const auto o = reinterpret_cast<std::uintptr_t>(outcomes);
	const std::uintptr_t bytes = 4 * static_cast<std::uintptr_t>(n > 1 ? n : 1);
	return r < o + bytes && o < r + 8;
}

inline std::uint32_t bits_of(float x) noexcept
{
	return std::bit_cast<std::uint32_t>(x);
}

#if defined(TAVRO_EXTREMES_NEON)

// The parts of the fold, and on ARM its entries, are always inlined (see
// running_min).
#define TAVRO_FOLD_INLINE [[gnu::always_inline]] inline

// From the same counts on as on x86 (docs/performance.md).
inline constexpr std::int32_t MIN_VECTOR_FROM = 12, MAX_VECTOR_FROM = 8;

inline int lowest_set(unsigned m) noexcept
{
	return __builtin_ctz(m);
}

inline int highest_set(unsigned m) noexcept
{
	return 31 - __builtin_clz(m);
}

// NEON: four lanes, on every AArch64 processor. Its own minimum and maximum
// instructions give a NaN when either operand is one (FMIN, FMAX) or treat
// quiet and signalling NaNs apart (FMINNM, FMAXNM), so the running value is
// chosen by a comparison instead, exactly as x86's MINPS and MAXPS choose:
// the outcome where it compares less (greater), else the running value. A
// comparison makes no NaN, so default-NaN mode (FPCR.DN) changes nothing;
// flush-to-zero (FPCR.FZ) would read subnormal outcomes as zeros, and a
// host that sets it takes the loop.
namespace neon {
using vec = float32x4_t;
inline constexpr int LANES = 4;
inline vec as_vec(uint32x4_t m) noexcept { return vreinterpretq_f32_u32(m); }
inline uint32x4_t as_mask(vec v) noexcept { return vreinterpretq_u32_f32(v); }
inline vec load(const float *p) noexcept { return vld1q_f32(p); }
inline void store(float *p, vec v) noexcept { vst1q_f32(p, v); }
inline vec splat(float f) noexcept { return vdupq_n_f32(f); }
inline vec zero() noexcept { return vdupq_n_f32(0.0f); }
// a > b and a == b, lane by lane, as FCMGT and FCMEQ: GCC writes its
// intrinsics as four scalar comparisons where floating-point exceptions
// may trap (its default).
inline uint32x4_t greater(vec a, vec b) noexcept
{
	uint32x4_t m;
	asm("fcmgt %0.4s, %1.4s, %2.4s" : "=w"(m) : "w"(a), "w"(b));
	return m;
}
inline uint32x4_t equal(vec a, vec b) noexcept
{
	uint32x4_t m;
	asm("fcmeq %0.4s, %1.4s, %2.4s" : "=w"(m) : "w"(a), "w"(b));
	return m;
}
inline vec vmin(vec x, vec running) noexcept { return vbslq_f32(greater(running, x), x, running); }
inline vec vmax(vec x, vec running) noexcept { return vbslq_f32(greater(x, running), x, running); }
inline vec vor(vec a, vec b) noexcept { return as_vec(vorrq_u32(as_mask(a), as_mask(b))); }
inline vec unordered(vec x) noexcept { return as_vec(vmvnq_u32(equal(x, x))); }
inline vec zeros(vec x) noexcept { return as_vec(equal(x, vdupq_n_f32(0.0f))); }
inline unsigned mask(vec m) noexcept
{
	const uint32x4_t lane_bits = {1, 2, 4, 8};
	return vaddvq_u32(vandq_u32(as_mask(m), lane_bits));
}
#define TAVRO_FOLD_ENTRY [[gnu::always_inline]] inline
#include "extremes_fold.inc"
#undef TAVRO_FOLD_ENTRY
} // namespace neon
#undef TAVRO_FOLD_INLINE

inline std::uint32_t min_bits(const float *x, std::int32_t n) noexcept
{
	return neon::min_bits(x, n);
}

inline std::uint32_t max_bits(const float *x, std::int32_t n) noexcept
{
	return neon::max_bits(x, n);
}

#endif // TAVRO_EXTREMES_NEON

#if defined(TAVRO_EXTREMES_X86)

#define TAVRO_FOLD_INLINE [[gnu::always_inline]] inline

// The lowest and the highest set bit of a mask that has one, as BSF and
// BSR: compilers write __builtin_ctz as TZCNT (a BSF with a prefix that
// processors before BMI1 ignore), which the 32-bit build's instruction
// audit would rightly not take for a Pentium 4's.
inline int lowest_set(unsigned m) noexcept
{
	unsigned k;
	asm("bsf %1, %0" : "=r"(k) : "rm"(m) : "cc");
	return static_cast<int>(k);
}

inline int highest_set(unsigned m) noexcept
{
	unsigned k;
	asm("bsr %1, %0" : "=r"(k) : "rm"(m) : "cc");
	return static_cast<int>(k);
}

// From these counts on the SSE2 fold is faster than the loop (MIN's does
// more: it gathers the NaNs too), and from 64 on AVX's is faster than
// SSE2's, whose fixed cost is smaller (docs/performance.md).
inline constexpr std::int32_t MIN_VECTOR_FROM = 12, MAX_VECTOR_FROM = 8, AVX_FROM = 64;

// SSE2: four lanes, on every x86-64 processor and in the 32-bit SSE2 build.
namespace sse2 {
using vec = __m128;
inline constexpr int LANES = 4;
inline vec load(const float *p) noexcept { return _mm_loadu_ps(p); }
inline void store(float *p, vec v) noexcept { _mm_storeu_ps(p, v); }
inline vec splat(float f) noexcept { return _mm_set1_ps(f); }
inline vec zero() noexcept { return _mm_setzero_ps(); }
// x < running ? x : running, and x > running ? x : running.
inline vec vmin(vec x, vec running) noexcept { return _mm_min_ps(x, running); }
inline vec vmax(vec x, vec running) noexcept { return _mm_max_ps(x, running); }
inline vec vor(vec a, vec b) noexcept { return _mm_or_ps(a, b); }
inline vec unordered(vec x) noexcept { return _mm_cmpunord_ps(x, x); }
inline vec zeros(vec x) noexcept { return _mm_cmpeq_ps(x, _mm_setzero_ps()); }
inline unsigned mask(vec m) noexcept { return static_cast<unsigned>(_mm_movemask_ps(m)); }
#define TAVRO_FOLD_ENTRY inline
#include "extremes_fold.inc"
#undef TAVRO_FOLD_ENTRY
} // namespace sse2

// AVX: eight lanes, compiled for AVX here alone and run only where the
// processor has it and the operating system saves the YMM registers
// (avx_usable). The two entries are never inlined, so that no AVX
// instruction strays into code that runs before that check.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif
namespace avx {
using vec = __m256;
inline constexpr int LANES = 8;
inline vec load(const float *p) noexcept { return _mm256_loadu_ps(p); }
inline void store(float *p, vec v) noexcept { _mm256_storeu_ps(p, v); }
inline vec splat(float f) noexcept { return _mm256_set1_ps(f); }
inline vec zero() noexcept { return _mm256_setzero_ps(); }
inline vec vmin(vec x, vec running) noexcept { return _mm256_min_ps(x, running); }
inline vec vmax(vec x, vec running) noexcept { return _mm256_max_ps(x, running); }
inline vec vor(vec a, vec b) noexcept { return _mm256_or_ps(a, b); }
inline vec unordered(vec x) noexcept { return _mm256_cmp_ps(x, x, _CMP_UNORD_Q); }
inline vec zeros(vec x) noexcept { return _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_EQ_OQ); }
inline unsigned mask(vec m) noexcept { return static_cast<unsigned>(_mm256_movemask_ps(m)); }
#define TAVRO_FOLD_ENTRY [[gnu::noinline]] inline
#include "extremes_fold.inc"
#undef TAVRO_FOLD_ENTRY
} // namespace avx
#undef TAVRO_FOLD_INLINE
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// XCR0 bits 1 and 2: the operating system saves the SSE and the AVX state.
// Only to be run where the operating system has enabled XGETBV.
inline bool os_saves_ymm() noexcept
{
	std::uint32_t low, high;
	asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
	return (low & 6) == 6;
}

#if defined(_WIN32)
// Windows says whether it has enabled XSAVE (and so XGETBV) in the page it
// shares with every process at 0x7FFE0000 (KUSER_SHARED_DATA), in
// ProcessorFeatures[PF_XSAVE_ENABLED]: one read, where CPUID would cost
// microseconds in a virtual machine, and nothing to remember between calls.
// Windows 95, 98 and Me have no such page (the top bit of GetVersion is
// set there) and no AVX.
inline bool avx_usable() noexcept
{
#if !defined(_WIN64)
	if (GetVersion() & 0x80000000u)
		return false;
#endif
	constexpr std::uintptr_t processor_features = 0x7FFE0000u + 0x274u, xsave_enabled = 17;
	if (!*reinterpret_cast<const volatile unsigned char *>(processor_features + xsave_enabled))
		return false;
	return os_saves_ymm();
}
#else
// CPUID costs microseconds in a virtual machine, so what it and XGETBV say
// is kept once found: 0 not yet known, 1 no AVX, 2 AVX. The same value is
// found on every thread, so a race only finds it twice.
inline int avx_known = 0;

inline bool avx_usable() noexcept
{
	int known = __atomic_load_n(&avx_known, __ATOMIC_RELAXED);
	if (known == 0) [[unlikely]] {
		std::uint32_t a = 1, b, c = 0, d;
		asm volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
		constexpr std::uint32_t osxsave = 1u << 27, avx = 1u << 28;
		known = (c & (osxsave | avx)) == (osxsave | avx) && os_saves_ymm() ? 2 : 1;
		__atomic_store_n(&avx_known, known, __ATOMIC_RELAXED);
	}
	return known == 2;
}
#endif

// The fold for n >= MIN_VECTOR_FROM (MAX_VECTOR_FROM) outcomes.
inline std::uint32_t min_bits(const float *x, std::int32_t n) noexcept
{
	return n >= AVX_FROM && avx_usable() ? avx::min_bits(x, n) : sse2::min_bits(x, n);
}

inline std::uint32_t max_bits(const float *x, std::int32_t n) noexcept
{
	return n >= AVX_FROM && avx_usable() ? avx::max_bits(x, n) : sse2::max_bits(x, n);
}

#endif // TAVRO_EXTREMES_X86

#if defined(TAVRO_EXTREMES_X86)
// The fold is a function of its own on x86, entered by a jump, so that the
// loop for small counts runs in a function that saves no registers: with
// the fold and the AVX call inlined beside it, MAX of 4 outcomes took 9 ns
// instead of 7.
// (On ARM everything stays inlined; see running_min.)
#define TAVRO_FOLD_CALL [[gnu::noinline]] inline
#elif defined(TAVRO_EXTREMES_NEON)
#define TAVRO_FOLD_CALL [[gnu::always_inline]] inline
#endif

#if defined(TAVRO_EXTREMES_VECTOR)
template <bool is_max>
TAVRO_FOLD_CALL void fold_into(double *result, const float *x, std::int32_t n) noexcept
{
	*result = convert(std::bit_cast<float>(is_max ? max_bits(x, n) : min_bits(x, n)));
}
#endif

// MIN (is_max false) and MAX once the count is known to be within the
// limit: the fold where it may run, else the loop.
template <bool is_max>
[[gnu::always_inline]] inline void extreme(double *result, const float *outcomes, std::int32_t n) noexcept
{
	if (conversion_is_exact()) [[likely]] {
#if defined(TAVRO_EXTREMES_VECTOR)
		if (n >= (is_max ? MAX_VECTOR_FROM : MIN_VECTOR_FROM) && !overlaps(result, outcomes, n)) {
			fold_into<is_max>(result, outcomes, n);
			return;
		}
#endif
		if (is_max)
			running_max<convert>(result, outcomes, n);
		else
			running_min<convert>(result, outcomes, n);
	} else if (is_max) {
		running_max<widen>(result, outcomes, n);
	} else {
		running_min<widen>(result, outcomes, n);
	}
}

} // namespace tavro::extremes

#endif
