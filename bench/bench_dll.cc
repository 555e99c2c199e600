// make bench for the DLLs: each statistic of the tavro32.dll beside this
// program, called through GetProcAddress as a host calls it, against the
// hardware floor of each (bench/floor.cc, compiled into this program) measured in
// the same run. Run under Wine (scripts/bench-dll). Google Benchmark is
// not built for Windows here, so the timing is this file's own: every
// benchmark repeated, the repetitions of all of them taken in turn, so that
// a spell of interference does not land on every repetition of one, and
// the fastest repetition kept; the median is printed beside it. Nothing
// here fails on a slow result: these are measurements, not tests.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "floor.h"
#include "harness/seeded.h"
#include "hostlib/api.h"

using namespace tavro;

namespace {

const int32_t sizes[] = {10, 16, 100, 1000, 5000};

volatile double sink;

// The floors, and the one each statistic (AVERAGE, MIN, MAX, STDEV) is measured against.
const char *const floor_names[] = {"float chain", "double chain", "min floor", "max floor", "memory floor"};
const char *const stat_floors[] = {"float chain", "min floor", "max floor", "double chain"};

struct bench {
	std::string name;
	int32_t n;
	tavro32_stat_fn stat; // null for a floor
	int floor_kind; // for a floor: which of the five
	std::string floor; // the floor a statistic is measured against
	std::vector<double> ns;
};

// One repetition: enough calls for about 20 ms, in ns per call.
double repetition(const bench &b, const float *x)
{
	using clock = std::chrono::steady_clock;
	long calls = std::max(1000L, 20000000L / (b.n + 20));
	int32_t n = b.n;
	double result = 0;
	auto start = clock::now();
	for (long i = 0; i < calls; i++) {
		if (b.stat)
			b.stat(&result, x, &n);
		else if (b.floor_kind == 0)
			result = float_chain(x, n);
		else if (b.floor_kind == 1)
			result = double_chain(x, n);
		else if (b.floor_kind == 2)
			min_floor(&result, x, n);
		else if (b.floor_kind == 3)
			max_floor(&result, x, n);
		else
			result = memory_floor(x, n);
		sink = result;
	}
	std::chrono::duration<double, std::nano> took = clock::now() - start;
	return took.count() / calls;
}

double fastest(const bench &b)
{
	return *std::min_element(b.ns.begin(), b.ns.end());
}

double median(bench b)
{
	std::sort(b.ns.begin(), b.ns.end());
	return b.ns[b.ns.size() / 2];
}

const bench &find(const std::vector<bench> &all, const std::string &name, int32_t n)
{
	for (const bench &b : all)
		if (b.name == name && b.n == n)
			return b;
	std::abort();
}

} // namespace

int main(int argc, char **argv)
{
	int repetitions = argc > 1 ? std::atoi(argv[1]) : 7;
	const std::string path = default_library().value_or(TAVRO_LIBRARY_NAME);
	const result<library_api> opened = open_library(path);
	if (!opened) {
		std::fprintf(stderr, "bench: %s\n", opened.error().c_str());
		return 3;
	}
	library_api api = *opened;
	tavro::seeded random(20240605u);
	std::vector<float> x(TAVRO32_MAXNUMTRIALS + 1);
	for (float &f : x)
		f = random.uniform(-100.0f, 100.0f);

	std::vector<bench> all;
	for (int32_t n : sizes) {
		for (int f = 0; f < 5; f++)
			all.push_back({floor_names[f], n, nullptr, f, "", {}});
		for (int s = 0; s < TAVRO_NSTATS; s++)
			all.push_back({stat_names[s], n, api.stat[s], 0, stat_floors[s], {}});
	}
	for (int s = 0; s < TAVRO_NSTATS; s++)
		all.push_back({std::string(stat_names[s]) + " over the limit", TAVRO32_MAXNUMTRIALS + 1, api.stat[s],
		               0, "", {}});
	for (int r = 0; r < repetitions; r++)
		for (bench &b : all)
			b.ns.push_back(repetition(b, x.data()));

	std::printf("%s, %d-bit, fastest of %d repetitions (median in brackets)\n\n", path.c_str(), (int)(8 * sizeof(void *)),
	            repetitions);
	std::printf("| statistic    |    n | ns/call | ns/outcome | ratio to floor |\n");
	std::printf("|--------------|-----:|--------:|-----------:|---------------:|\n");
	for (int32_t n : sizes) {
		for (const bench &b : all) {
			if (b.n != n)
				continue;
			double t = fastest(b);
			if (b.floor.empty())
				std::printf("| %-12s | %4d | %7.1f | %10.3f |                |\n", b.name.c_str(), n, t, t / n);
			else
				std::printf("| %-12s | %4d | %7.1f | %10.3f | %6.3f (%5.3f) |\n", b.name.c_str(), n, t, t / n,
				            t / fastest(find(all, b.floor, n)), median(b) / median(find(all, b.floor, n)));
		}
	}
	// MIN and MAX against one read of the outcomes (their table rows give
	// the ratio to the loop they ran before the vector fold).
	std::printf("\nMIN and MAX against the memory floor (one read of the outcomes):");
	for (int32_t n : sizes)
		for (const char *name : {"MIN", "MAX"})
			std::printf("%s %s/%d %.2f", n == sizes[0] && name[1] == 'I' ? "" : ",", name, n,
			            fastest(find(all, name, n)) / fastest(find(all, "memory floor", n)));
	std::printf("\n");
	std::printf("\nOver the limit (a count of 5001; nothing is read):");
	for (const bench &b : all)
		if (b.n == TAVRO32_MAXNUMTRIALS + 1)
			std::printf(" %s %.2f ns", b.name.substr(0, b.name.find(' ')).c_str(), fastest(b));
	std::printf("\n");
	close_library(api);
	return 0;
}
