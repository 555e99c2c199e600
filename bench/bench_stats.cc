// Each statistic at n = 10, 100, 1000 and 5000 on random outcomes, a call
// over the limit, and each one's hardware floor measured in the same run: a
// chain of n dependent float additions (the floor of AVERAGE), one of
// double additions (the floor of STDEV), and a loop that widens each
// outcome and compares it with the running extreme (the floors of MIN and
// MAX). After Google Benchmark's own lines comes a table of ns per call, ns
// per outcome and each statistic's ratio to its floor, then the ratios at
// n = 5000 beside their targets. Nothing here fails on a slow result: these
// are measurements, not tests.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include "floor.h"
#include "harness/seeded.h"
#include "tavro32.h"

using namespace tavro;

namespace {

const int32_t sizes[] = {10, 16, 100, 1000, 5000};

// Trial outcomes: uniform over [-100, 100), no NaN, so STDEV never meets a
// domain error; one more than the limit, for the over-limit call.
const std::vector<float> &outcomes()
{
	static const std::vector<float> v = [] {
		tavro::seeded random(20240605u);
		std::vector<float> x(TAVRO32_MAXNUMTRIALS + 1);
		for (float &f : x)
			f = random.uniform(-100.0f, 100.0f);
		return x;
	}();
	return v;
}

void run_stat(benchmark::State &state, tavro32_stat_fn fn, int32_t n)
{
	const float *x = outcomes().data();
	double result = 0;
	for (auto _ : state) {
		fn(&result, x, &n);
		benchmark::DoNotOptimize(result);
		benchmark::ClobberMemory();
	}
}

void run_float_chain(benchmark::State &state, int32_t n)
{
	const float *x = outcomes().data();
	for (auto _ : state) {
		float sum = float_chain(x, n);
		benchmark::DoNotOptimize(sum);
		benchmark::ClobberMemory();
	}
}

void run_double_chain(benchmark::State &state, int32_t n)
{
	const float *x = outcomes().data();
	for (auto _ : state) {
		double sum = double_chain(x, n);
		benchmark::DoNotOptimize(sum);
		benchmark::ClobberMemory();
	}
}

void run_memory_floor(benchmark::State &state, int32_t n)
{
	const float *x = outcomes().data();
	for (auto _ : state) {
		uint32_t bits = memory_floor(x, n);
		benchmark::DoNotOptimize(bits);
		benchmark::ClobberMemory();
	}
}

void run_extreme_floor(benchmark::State &state, void (*floor)(double *, const float *, int32_t), int32_t n)
{
	const float *x = outcomes().data();
	double extreme = 0;
	for (auto _ : state) {
		floor(&extreme, x, n);
		benchmark::DoNotOptimize(extreme);
		benchmark::ClobberMemory();
	}
}

struct stat_entry {
	const char *name;
	tavro32_stat_fn fn;
	const char *floor; /* the floor it is measured against */
};

const stat_entry stats[] = {
	{"AVERAGE", AVERAGE, "float chain"},
	{"MIN", MIN, "min floor"},
	{"MAX", MAX, "max floor"},
	{"STDEV", STDEV, "double chain"},
};

const char *const floors[] = {"float chain", "double chain", "min floor", "max floor", "memory floor"};

std::string key(const std::string &what, int32_t n)
{
	return what + "/" + std::to_string(n);
}

// Keeps the fastest and the median of the repetitions (or the one run), in
// ns per call. On a shared machine interference only ever adds time, so the
// fastest repetition is the table's measure; the median is shown beside the
// ratios at n = 5000.
class collecting_reporter : public benchmark::ConsoleReporter {
public:
	// Colour only on a terminal: a run redirected to a file reads as text.
	collecting_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

	std::map<std::string, double> fastest, median;
	void ReportRuns(const std::vector<Run> &runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run &r : runs) {
			const std::string &name = r.run_name.function_name;
			if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
				fastest[name] = r.GetAdjustedRealTime();
			else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
				median[name] = r.GetAdjustedRealTime();
			else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
				fastest[name] = median[name] = r.GetAdjustedRealTime();
		}
	}
};

double fastest_of(const std::vector<double> &v)
{
	return *std::min_element(v.begin(), v.end());
}

struct ratio_target {
	const char *what, *numerator, *denominator;
	double limit;
};

const ratio_target ratio_targets[] = {
	{"AVERAGE / float chain", "AVERAGE", "float chain", 1.05},
	{"STDEV / double chain", "STDEV", "double chain", 1.05},
	// MIN and MAX against the loop they ran before the vector fold, and
	// against one read of the outcomes.
	{"MIN / min floor", "MIN", "min floor", 0.25},
	{"MAX / max floor", "MAX", "max floor", 0.25},
	{"MIN / memory floor", "MIN", "memory floor", 3.0},
	{"MAX / memory floor", "MAX", "memory floor", 3.0},
};

void print_table(const std::map<std::string, double> &ns, const std::map<std::string, double> &median)
{
	auto at = [&](const std::string &k) {
		auto it = ns.find(k);
		return it == ns.end() ? 0.0 : it->second;
	};
	std::printf("\n%-14s %6s %12s %12s %14s %10s\n", "", "n", "ns/call", "ns/outcome", "floor", "ratio");
	for (int32_t n : sizes) {
		for (const char *chain : floors) {
			double t = at(key(chain, n));
			std::printf("%-14s %6d %12.1f %12.3f %14s %10s\n", chain, n, t, t / n, "", "");
		}
		for (const stat_entry &s : stats) {
			double t = at(key(s.name, n)), floor = at(key(s.floor, n));
			std::printf("%-14s %6d %12.1f %12.3f %14s %10.3f\n", s.name, n, t, t / n, s.floor, t / floor);
		}
	}
	for (const stat_entry &s : stats)
		std::printf("%-14s %6s %12.2f\n", s.name, "5001", at(key(std::string(s.name) + " over the limit", 5001)));

	auto median_at = [&](const std::string &k) {
		auto it = median.find(k);
		return it == median.end() ? 0.0 : it->second;
	};
	std::printf("\nAt n = 5000 (fastest repetition; median in brackets):\n");
	for (const ratio_target &t : ratio_targets) {
		double value = at(key(t.numerator, 5000)) / at(key(t.denominator, 5000));
		double typical = median_at(key(t.numerator, 5000)) / median_at(key(t.denominator, 5000));
		std::printf("  %-24s %6.3f (%5.3f)   target <= %.2f   %s\n", t.what, value, typical, t.limit,
		            value <= t.limit ? "met" : "MISSED");
	}
	for (const stat_entry &s : stats) {
		double t = at(key(std::string(s.name) + " over the limit", 5001));
		std::printf("  %-24s %6.2f ns         target <= 5 ns   %s\n", (std::string(s.name) + " over the limit").c_str(), t,
		            t <= 5.0 ? "met" : "MISSED");
	}
}

} // namespace

int main(int argc, char **argv)
{
	std::vector<benchmark::internal::Benchmark *> all;
	for (int32_t n : sizes) {
		all.push_back(benchmark::RegisterBenchmark(key("float chain", n).c_str(), run_float_chain, n));
		all.push_back(benchmark::RegisterBenchmark(key("double chain", n).c_str(), run_double_chain, n));
		all.push_back(benchmark::RegisterBenchmark(key("min floor", n).c_str(), run_extreme_floor, min_floor, n));
		all.push_back(benchmark::RegisterBenchmark(key("max floor", n).c_str(), run_extreme_floor, max_floor, n));
		all.push_back(benchmark::RegisterBenchmark(key("memory floor", n).c_str(), run_memory_floor, n));
		for (const stat_entry &s : stats)
			all.push_back(benchmark::RegisterBenchmark(key(s.name, n).c_str(), run_stat, s.fn, n));
	}
	for (const stat_entry &s : stats)
		all.push_back(benchmark::RegisterBenchmark(key(std::string(s.name) + " over the limit", 5001).c_str(),
		                                           run_stat, s.fn, TAVRO32_MAXNUMTRIALS + 1));
	for (benchmark::internal::Benchmark *b : all)
		b->ComputeStatistics("min", fastest_of);
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	collecting_reporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	print_table(reporter.fastest, reporter.median);
	benchmark::Shutdown();
	return 0;
}
