// The x87 DLL's statistics against their x87 floors. AVERAGE's: n
// single-precision additions, each depending on the one before and each
// rounded to binary32 through memory (fadds, fstps, flds), which is what
// any bit-exact mean on the x87 unit must do. STDEV's: its two sums side by
// side, each addition depending on the one before, the outcome's NaN test
// off the chains (the x87 unit's choice between two NaNs is not the
// library's), and nothing through memory: at the precision Windows gives
// every thread (53 bits) no partial sum of outcomes or of their squares can
// leave binary64's normal range, so each addition's own rounding is
// already binary64's. MIN's and MAX's: each outcome loaded (an exact
// widening) and compared with the running extreme, the rare replacement
// stored to the result location out of line. A Windows program, run under
// Wine; the DLL makes no system call while it computes, so the times are
// the processor's. Under the control word Windows gives every thread
// (0x027F), as a host has it.
//
// Each sample times a batch of calls with QueryPerformanceCounter; the
// samples of all the timed functions are interleaved, and the fastest of
// each is reported, with the median.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "harness/seeded.h"
#include "hostlib/fpenv.h"
#include "tavro32.h"

using namespace tavro;

namespace {

// The floor: the dependent chain alone, as the DLL's loop has it.
float x87_float_chain(const float *x, std::int32_t n)
{
	float sum, slot;
	asm volatile(
		"fldz\n\t"
		"testl %[n], %[n]\n\t"
		"jle 2f\n"
		"1:\n\t"
		"fadds (%[x])\n\t"
		"fstps %[slot]\n\t"
		"flds %[slot]\n\t"
		"addl $4, %[x]\n\t"
		"decl %[n]\n\t"
		"jnz 1b\n"
		"2:"
		: "=t"(sum), [slot] "=m"(slot), [x] "+r"(x), [n] "+r"(n)
		:
		: "cc", "memory");
	return sum;
}

// STDEV's two sums, s1 in st(0) and s2 in st(1), and the square of each
// outcome between them. A NaN outcome jumps out of line, where the sums'
// own test would be; none of the outcomes timed here is one.
double x87_two_sums(const float *x, std::int32_t n)
{
	double s1, s2;
	asm volatile(
		"fldz\n\t"
		"fldz\n\t"
		"testl %[n], %[n]\n\t"
		"jle 4f\n\t"
		".p2align 6\n"
		"1:\n\t"
		"movl (%[x]), %%eax\n\t"
		"andl $0x7fffffff, %%eax\n\t"
		"cmpl $0x7f800000, %%eax\n\t"
		"ja 3f\n"
		"2:\n\t"
		"fadds (%[x])\n\t"
		"flds (%[x])\n\t"
		"fmul %%st(0), %%st\n\t"
		"faddp %%st, %%st(2)\n\t"
		"addl $4, %[x]\n\t"
		"decl %[n]\n\t"
		"jnz 1b\n\t"
		"jmp 4f\n"
		"3:\n\t"
		"jmp 2b\n"
		"4:\n\t"
		"fstpl %[s1]\n\t"
		"fstpl %[s2]"
		: [s1] "=m"(s1), [s2] "=m"(s2), [x] "+r"(x), [n] "+r"(n)
		:
		: "eax", "cc", "memory");
	return s1 + s2;
}

// The extremes' loop: fcom sets C0 for "less" and C3 C2 C0 for
// "unordered", C3 alone for "equal". MIN replaces on C0 ("not greater or
// equal"), MAX when none is set ("greater").
#define X87_EXTREME_FLOOR(replace_when)                                                                        \
	asm volatile("flds (%[x])\n\t"                                                                             \
	             "fstl (%[extreme])\n\t"                                                                       \
	             "decl %[n]\n\t"                                                                               \
	             "jle 4f\n\t"                                                                                  \
	             ".p2align 6\n"                                                                                 \
	             "1:\n\t"                                                                                      \
	             "addl $4, %[x]\n\t"                                                                           \
	             "flds (%[x])\n\t"                                                                             \
	             "fcom %%st(1)\n\t"                                                                            \
	             "fnstsw %%ax\n\t" replace_when " 3f\n\t"                                                      \
	             "fstp %%st(0)\n"                                                                               \
	             "2:\n\t"                                                                                      \
	             "decl %[n]\n\t"                                                                               \
	             "jnz 1b\n\t"                                                                                  \
	             "jmp 4f\n"                                                                                     \
	             "3:\n\t"                                                                                      \
	             "fstp %%st(1)\n\t"                                                                            \
	             "fstl (%[extreme])\n\t"                                                                       \
	             "jmp 2b\n"                                                                                     \
	             "4:\n\t"                                                                                      \
	             "fstp %%st(0)"                                                                                \
	             : [x] "+r"(x), [n] "+r"(n)                                                                    \
	             : [extreme] "r"(extreme)                                                                      \
	             : "eax", "cc", "memory")

void x87_min_floor(double *extreme, const float *x, std::int32_t n)
{
	X87_EXTREME_FLOOR("testb $0x01, %%ah\n\tjnz");
}

void x87_max_floor(double *extreme, const float *x, std::int32_t n)
{
	X87_EXTREME_FLOOR("testb $0x45, %%ah\n\tjz");
}

double now_ns()
{
	static LARGE_INTEGER frequency;
	if (!frequency.QuadPart)
		QueryPerformanceFrequency(&frequency);
	LARGE_INTEGER t;
	QueryPerformanceCounter(&t);
	return static_cast<double>(t.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
}

using stat_fn = void(__stdcall *)(double *, const float *, const std::int32_t *);

enum class floor_kind { none, float_chain, two_sums, min, max };

struct timed {
	const char *name;
	stat_fn stat; // null: a floor
	floor_kind floor; // a floor: which; a statistic: the one it is measured against
	std::vector<double> samples;
};

volatile float float_sink;
volatile double double_sink;

double sample(timed &t, const float *x, std::int32_t n, int calls)
{
	const double start = now_ns();
	if (t.stat) {
		double result;
		for (int i = 0; i < calls; i++) {
			t.stat(&result, x, &n);
			double_sink = result;
		}
	} else {
		double extreme;
		for (int i = 0; i < calls; i++) {
			switch (t.floor) {
			case floor_kind::float_chain: float_sink = x87_float_chain(x, n); break;
			case floor_kind::two_sums: double_sink = x87_two_sums(x, n); break;
			case floor_kind::min: x87_min_floor(&extreme, x, n); double_sink = extreme; break;
			case floor_kind::max: x87_max_floor(&extreme, x, n); double_sink = extreme; break;
			case floor_kind::none: break;
			}
		}
	}
	return (now_ns() - start) / calls;
}

} // namespace

int main(int argc, char **argv)
{
	fp_windows_default();

	const char *path = argc > 1 ? argv[1] : "tavro32.dll";
	HMODULE dll = LoadLibraryA(path);
	if (!dll) {
		std::fprintf(stderr, "cannot load %s\n", path);
		return 2;
	}
	const auto stat = [dll](const char *name) {
		return reinterpret_cast<stat_fn>(reinterpret_cast<void *>(GetProcAddress(dll, name)));
	};
	timed all[] = {
		{"x87 float chain", nullptr, floor_kind::float_chain, {}},
		{"x87 two sums", nullptr, floor_kind::two_sums, {}},
		{"x87 min floor", nullptr, floor_kind::min, {}},
		{"x87 max floor", nullptr, floor_kind::max, {}},
		{"AVERAGE", stat("AVERAGE"), floor_kind::float_chain, {}},
		{"MIN", stat("MIN"), floor_kind::min, {}},
		{"MAX", stat("MAX"), floor_kind::max, {}},
		{"STDEV", stat("STDEV"), floor_kind::two_sums, {}},
	};
	const int timed_count = sizeof all / sizeof all[0];
	for (timed &t : all)
		if (std::strncmp(t.name, "x87 ", 4) != 0 && !t.stat) {
			std::fprintf(stderr, "%s has no %s\n", path, t.name);
			return 2;
		}

	// Outcomes whose sums round at every step, as in the native benchmarks.
	const std::vector<float> x = tavro::rounding_outcomes(5000, 12345u);

	const int repetitions = 15;
	std::printf("%-16s %6s %12s %12s %12s %16s\n", "", "n", "ns/call", "median", "ns/outcome", "ratio to floor");
	for (std::int32_t n : {100, 1000, 5000}) {
		const int calls = 2000000 / n;
		for (timed &t : all)
			t.samples.clear();
		for (int r = 0; r < repetitions; r++)
			for (int k = 0; k < timed_count; k++) {
				// A different order each round, so that no function always follows another.
				timed &t = all[(k + r) % timed_count];
				t.samples.push_back(sample(t, x.data(), n, calls));
			}
		for (timed &t : all)
			std::sort(t.samples.begin(), t.samples.end());
		for (const timed &t : all) {
			const double best = t.samples.front(), median = t.samples[t.samples.size() / 2];
			if (!t.stat) {
				std::printf("%-16s %6d %12.1f %12.1f %12.3f\n", t.name, static_cast<int>(n), best, median, best / n);
				continue;
			}
			const timed &floor = *std::find_if(all, all + timed_count,
			                                   [&](const timed &f) { return !f.stat && f.floor == t.floor; });
			std::printf("%-16s %6d %12.1f %12.1f %12.3f %9.3f (%.3f)\n", t.name, static_cast<int>(n), best, median,
			            best / n, best / floor.samples.front(), median / floor.samples[floor.samples.size() / 2]);
		}
	}
	return 0;
}
