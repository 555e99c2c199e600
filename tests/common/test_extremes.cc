// MIN and MAX against the sequential loop, on random outcomes rich in what
// decides their result: quiet and signalling NaNs of both signs, zeros of
// both signs, infinities, subnormals and ties. Three ways:
//  - each vector width of the library's fold, called here directly from
//    the library's own header (src/stats/extremes.h): the shipped library
//    has no switch between widths, it takes the widest the processor and
//    the system support, so a test reaches the others only this way;
//  - the exports themselves at every count from below 1 to the limit,
//    each call under random control settings (denormals-are-zero,
//    flush-to-zero and the rounding mode on x86; FZ, DN and the rounding
//    mode on ARM), with the outcomes ending where an inaccessible page
//    begins;
//  - the exports with the result location at every byte offset across
//    the outcomes, where the loop must run as it always has.
// The reference is the loop as the library defines it, over the bytes of
// one buffer, so that a result stored among the outcomes changes the
// outcomes still to come. Every case is compared by its 64-bit pattern.
//
// TAVRO_EXTREMES_CASES sets the number of random cases of each of the
// first two (make test runs 20000 each; docs/development.md gives the
// long run).
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/guarded.h"
#include "harness/seeded.h"
#include "hostlib/fpenv.h"
#include "test_api.h"

#include "../../src/stats/extremes.h"

using namespace tavro;

namespace {

enum { STAT_MIN = 1, STAT_MAX = 2 };

long cases_to_run()
{
	const char *text = std::getenv("TAVRO_EXTREMES_CASES");
	return text && *text ? std::strtol(text, nullptr, 10) : 20000;
}

// An outcome's binary64 pattern: a NaN quieted with its sign and payload,
// everything else exactly.
uint64_t widened(uint32_t b)
{
	if ((b & 0x7FFFFFFFu) > 0x7F800000u)
		return static_cast<uint64_t>(b >> 31) << 63 | 0x7FF8000000000000ull | static_cast<uint64_t>(b & 0x003FFFFFu) << 29;
	if ((b & 0x7F800000u) == 0) {
		const double m = static_cast<double>(b & 0x007FFFFFu) * 0x1p-149;
		return std::bit_cast<uint64_t>(b >> 31 ? -m : m);
	}
	return std::bit_cast<uint64_t>(static_cast<double>(std::bit_cast<float>(b)));
}

// The loop over bytes: outcome i at byte 4 * i of memory, the result
// location at byte `at` (which may lie among the outcomes).
uint64_t reference(int stat, std::vector<unsigned char> memory, std::size_t outcomes, std::size_t at, int32_t n)
{
	auto outcome = [&](int32_t i) {
		uint32_t b;
		std::memcpy(&b, &memory[outcomes + 4 * static_cast<std::size_t>(i)], 4);
		return widened(b);
	};
	uint64_t r = outcome(0);
	std::memcpy(&memory[at], &r, 8);
	for (int32_t i = 1; i < n; i++) {
		const double x = std::bit_cast<double>(outcome(i));
		const double now = std::bit_cast<double>(r);
		if (stat == STAT_MIN ? !(x >= now) : x > now) {
			r = std::bit_cast<uint64_t>(x);
			std::memcpy(&memory[at], &r, 8);
		}
	}
	return r;
}

// x holds max(n, 1) outcomes.
uint64_t reference(int stat, const std::vector<uint32_t> &x, int32_t n)
{
	const auto *bytes = reinterpret_cast<const unsigned char *>(x.data());
	std::vector<unsigned char> memory(bytes, bytes + 4 * x.size());
	memory.resize(memory.size() + 8);
	return reference(stat, memory, 0, 4 * x.size(), n);
}

// One outcome, from a kind the case favours.
uint32_t outcome(tavro::seeded &r, int flavour)
{
	const uint32_t sign = r.bits32() & 0x80000000u;
	switch (flavour == 0 ? r.below(9) : flavour == 1 ? (r.one_in(4) ? r.below(9) : 2) : r.below(9)) {
	case 0: // quiet NaN
		return sign | 0x7FC00000u | (r.bits32() & 0x003FFFFFu);
	case 1: // signalling NaN
		return sign | 0x7F800000u | (1 + r.below(0x003FFFFFu));
	case 2: // zero
		return sign;
	case 3:
		return sign | 0x7F800000u;
	case 4: // subnormal
		return sign | (1 + r.below(0x007FFFFFu));
	case 5: // a few values, for ties
		return sign | (0x3F800000u + (r.below(3) << 23));
	default:
		return sign | r.pattern(1, 254);
	}
}

// A case: n outcomes of one mix. Some cases have no NaN at all, some only
// NaNs early, some mostly zeros, some are tied throughout.
std::vector<uint32_t> random_outcomes(tavro::seeded &r, int32_t n)
{
	std::vector<uint32_t> x(static_cast<std::size_t>(n > 1 ? n : 1));
	const int mix = static_cast<int>(r.below(6));
	for (std::size_t i = 0; i < x.size(); i++) {
		uint32_t b = outcome(r, mix == 1 ? 1 : mix == 5 ? 2 : 0);
		const bool nan = (b & 0x7FFFFFFFu) > 0x7F800000u;
		if (nan && (mix == 2 || (mix == 3 && i > x.size() / 8) || (mix == 4 && !r.one_in(64))))
			b = r.pattern(100, 50);
		x[i] = b;
	}
	return x;
}

// The count of a random case: mostly around the small counts and the
// vector widths, now and then up to the limit.
int32_t random_count(tavro::seeded &r, int32_t lowest)
{
	if (r.one_in(16))
		return lowest + static_cast<int32_t>(r.below(5001 - lowest));
	return lowest + static_cast<int32_t>(r.below(200));
}

#if defined(__x86_64__) || defined(__i386__)
uint32_t random_settings(tavro::seeded &r)
{
	const uint32_t base = fp_mxcsr() & ~(MXCSR_DAZ | MXCSR_FTZ | MXCSR_ROUND);
	return base | (r.below(4) << 13) | (r.one_in(2) ? MXCSR_FTZ : 0) | (r.one_in(2) ? MXCSR_DAZ : 0);
}
void set_settings(uint32_t s) { fp_set_mxcsr(s); }
uint32_t read_settings() { return fp_mxcsr(); }
#elif defined(__aarch64__) || defined(__arm__)
uint32_t random_settings(tavro::seeded &r)
{
	return (fp_read_arm_control() & ~0x03C00000u) | r.below(16) << 22;
}
void set_settings(uint32_t s) { fp_write_arm_control(s); }
uint32_t read_settings() { return fp_read_arm_control(); }
#else
uint32_t random_settings(tavro::seeded &) { return 0; }
void set_settings(uint32_t) {}
uint32_t read_settings() { return 0; }
#endif

std::string describe(int stat, const std::vector<uint32_t> &x, int32_t n)
{
	std::string s = stat == STAT_MIN ? "MIN" : "MAX";
	s += " of " + std::to_string(n) + ":";
	char hex[12];
	for (std::size_t i = 0; i < x.size() && i < 64; i++) {
		std::snprintf(hex, sizeof hex, " %08X", x[i]);
		s += hex;
	}
	return s + (x.size() > 64 ? " ..." : "");
}

struct width {
	const char *name;
	int lanes;
	uint32_t (*min_bits)(const float *, int32_t);
	uint32_t (*max_bits)(const float *, int32_t);
};

#if defined(TAVRO_EXTREMES_X86)
// The settings under which the library takes its fold: all but
// denormals-are-zero.
constexpr uint32_t FOLD_SETTINGS = ~MXCSR_DAZ;

bool processor_runs_avx()
{
	uint32_t a = 1, b, c = 0, d;
	asm volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
	if ((c & (3u << 27)) != (3u << 27))
		return false;
	return tavro::extremes::os_saves_ymm();
}

std::vector<width> widths()
{
	namespace e = tavro::extremes;
	std::vector<width> w = {{"SSE2", e::sse2::LANES, e::sse2::min_bits, e::sse2::max_bits}};
	if (processor_runs_avx())
		w.push_back({"AVX", e::avx::LANES, e::avx::min_bits, e::avx::max_bits});
	return w;
}
#elif defined(TAVRO_EXTREMES_NEON)
// All but flush-to-zero (FPCR.FZ).
constexpr uint32_t FOLD_SETTINGS = ~0x01000000u;

std::vector<width> widths()
{
	namespace e = tavro::extremes;
	return {{"NEON", e::neon::LANES, e::neon::min_bits, e::neon::max_bits}};
}
#endif

#if defined(TAVRO_EXTREMES_VECTOR)
// Each width from its smallest count on, under random settings but the one
// that makes the library take the loop (x86: rounding and flush-to-zero,
// not denormals-are-zero; ARM: rounding and default-NaN mode, not
// flush-to-zero), the outcomes ending at an inaccessible page.
TEST(ExtremesFold, EachWidthGivesTheLoopsOutcome)
{
	tavro::seeded r(0x29F01D);
	const long cases = cases_to_run();
	for (const width &w : widths()) {
		long failures = 0;
		for (long c = 0; c < cases && failures < 5; c++) {
			const int32_t n = random_count(r, w.lanes);
			const std::vector<uint32_t> x = random_outcomes(r, n);
			guarded_array outcomes(x.size());
			ASSERT_TRUE(outcomes.ok());
			std::memcpy(outcomes.data(), x.data(), 4 * x.size());
			const uint32_t settings = random_settings(r) & FOLD_SETTINGS;
			for (int stat : {STAT_MIN, STAT_MAX}) {
				const uint32_t saved = read_settings();
				set_settings(settings);
				const uint32_t bits = (stat == STAT_MIN ? w.min_bits : w.max_bits)(outcomes.data(), n);
				set_settings(saved);
				const uint64_t expect = reference(stat, x, n);
				if (widened(bits) != expect) {
					ADD_FAILURE() << w.name << ", settings " << std::hex << settings << ": " << describe(stat, x, n)
					              << " gave " << hex64(widened(bits)) << ", the loop " << hex64(expect);
					failures++;
				}
			}
		}
		std::printf("%s: %ld cases\n", w.name, cases);
	}
}
#endif

// The exports at random counts (below 1 too), under random settings.
TEST(Extremes, ExportsGiveTheLoopsOutcome)
{
	tavro::seeded r(0x29E4);
	const long cases = cases_to_run();
	long failures = 0;
	for (long c = 0; c < cases && failures < 5; c++) {
		const int32_t n = r.one_in(32) ? -static_cast<int32_t>(r.below(3)) : random_count(r, 1);
		const std::vector<uint32_t> x = random_outcomes(r, n);
		guarded_array outcomes(x.size());
		ASSERT_TRUE(outcomes.ok());
		std::memcpy(outcomes.data(), x.data(), 4 * x.size());
		const uint32_t settings = random_settings(r);
		for (int stat : {STAT_MIN, STAT_MAX}) {
			double result = 0;
			int32_t count = n;
			const uint32_t saved = read_settings();
			set_settings(settings);
			test_api().stat[stat](&result, outcomes.data(), &count);
			set_settings(saved);
			const uint64_t expect = reference(stat, x, n);
			if (std::bit_cast<uint64_t>(result) != expect) {
				ADD_FAILURE() << "settings " << std::hex << settings << ": " << describe(stat, x, n) << " gave "
				              << hex64(std::bit_cast<uint64_t>(result)) << ", the loop " << hex64(expect);
				failures++;
			}
		}
	}
}

// 32-bit ARM stores a double from its VFP registers only at an address
// aligned to 4 bytes (anything else faults), so no host there can pass
// another; everywhere else, any byte. The sanitizer build checks the
// library's C++ for undefined behaviour too, and a double * not aligned to
// 8 bytes is that (though x86 and AArch64 store there as anywhere), so it
// places the result at multiples of 8.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRO_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TAVRO_SANITIZED)
constexpr std::size_t result_alignment = 8;
#elif defined(__arm__)
constexpr std::size_t result_alignment = 4;
#else
constexpr std::size_t result_alignment = 1;
#endif

// The result location at every byte offset from 8 bytes before the
// outcomes to the last byte of their last outcome (where it runs up to 7
// bytes past them), for counts on both sides of the vector path's
// threshold; the outcomes, or the result where it ends later, end at an
// inaccessible page, and the bytes around them are random too.
TEST(Extremes, ResultAmongTheOutcomesChangesTheOutcomesToCome)
{
	tavro::seeded r(0x29A1);
	long failures = 0;
	for (int32_t n : {1, 2, 3, 5, 7, 8, 9, 11, 12, 17, 33, 63, 64, 65, 100, 257}) {
		for (int repeat = 0; repeat < 4; repeat++) {
			const std::vector<uint32_t> x = random_outcomes(r, n);
			const std::size_t bytes = 4 * x.size();
			for (std::size_t at = 0; at < 8 + bytes && failures < 5; at++) {
				for (int stat : {STAT_MIN, STAT_MAX}) {
					// Two random floats before the outcomes, then the
					// outcomes, then up to two more where the result
					// runs past them.
					const std::size_t floats = 2 + x.size() + (at + 8 > 8 + bytes ? (at + 8 - 8 - bytes + 3) / 4 : 0);
					std::vector<unsigned char> memory(4 * floats);
					for (std::size_t i = 0; i < floats; i++) {
						const uint32_t b = r.bits32();
						std::memcpy(memory.data() + 4 * i, &b, 4);
					}
					std::memcpy(memory.data() + 8, x.data(), bytes);
					guarded_array block(floats);
					ASSERT_TRUE(block.ok());
					if ((reinterpret_cast<std::uintptr_t>(block.data()) + at) % result_alignment != 0)
						continue;
					std::memcpy(block.data(), memory.data(), memory.size());
					int32_t count = n;
					const uint32_t saved = read_settings();
					set_settings(random_settings(r));
					test_api().stat[stat](reinterpret_cast<double *>(reinterpret_cast<unsigned char *>(block.data()) + at),
					                      block.data() + 2, &count);
					set_settings(saved);
					const uint64_t expect = reference(stat, memory, 8, at, n);
					std::vector<unsigned char> after(memory.size());
					std::memcpy(after.data(), block.data(), after.size());
					uint64_t got;
					std::memcpy(&got, after.data() + at, 8);
					// The reference's final memory: the outcomes as the loop left them.
					std::vector<unsigned char> expect_memory = memory;
					std::memcpy(expect_memory.data() + at, &expect, 8);
					if (got != expect || after != expect_memory) {
						ADD_FAILURE() << "result at byte " << at << " of the block (outcomes from byte 8): "
						              << describe(stat, x, n) << " gave " << hex64(got) << ", the loop " << hex64(expect);
						failures++;
					}
				}
			}
		}
	}
}

} // namespace
