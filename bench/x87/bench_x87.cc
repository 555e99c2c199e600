// The x87 DLL's AVERAGE against the x87 floor: n single-precision
// additions, each depending on the one before and each rounded to binary32
// through memory (fadds, fstps, flds), which is what any bit-exact mean on
// the x87 unit must do. MIN, MAX and STDEV are timed beside it. A Windows
// program, run under Wine; the DLL makes no system call while it computes,
// so the times are the processor's. Under the control word Windows gives
// every thread (0x027F), as a host has it.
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

#include "fpenv.h"
#include "seeded.h"
#include "tavro32.h"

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

struct timed {
	const char *name;
	stat_fn stat; // null: the floor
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
		for (int i = 0; i < calls; i++)
			float_sink = x87_float_chain(x, n);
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
	timed all[] = {
		{"x87 float chain", nullptr, {}},
		{"AVERAGE", reinterpret_cast<stat_fn>(reinterpret_cast<void *>(GetProcAddress(dll, "AVERAGE"))), {}},
		{"MIN", reinterpret_cast<stat_fn>(reinterpret_cast<void *>(GetProcAddress(dll, "MIN"))), {}},
		{"MAX", reinterpret_cast<stat_fn>(reinterpret_cast<void *>(GetProcAddress(dll, "MAX"))), {}},
		{"STDEV", reinterpret_cast<stat_fn>(reinterpret_cast<void *>(GetProcAddress(dll, "STDEV"))), {}},
	};
	for (timed &t : all)
		if (&t != &all[0] && !t.stat) {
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
			for (int k = 0; k < 5; k++) {
				// A different order each round, so that no function always follows another.
				timed &t = all[(k + r) % 5];
				t.samples.push_back(sample(t, x.data(), n, calls));
			}
		double floor_best = 0, floor_median = 0;
		for (timed &t : all) {
			std::sort(t.samples.begin(), t.samples.end());
			const double best = t.samples.front(), median = t.samples[t.samples.size() / 2];
			if (!t.stat) {
				floor_best = best;
				floor_median = median;
				std::printf("%-16s %6d %12.1f %12.1f %12.3f\n", t.name, static_cast<int>(n), best, median, best / n);
			} else {
				std::printf("%-16s %6d %12.1f %12.1f %12.3f %9.3f (%.3f)\n", t.name, static_cast<int>(n), best, median,
				            best / n, best / floor_best, median / floor_median);
			}
		}
	}
	return 0;
}
