/*
 * Builds a fixed list of library calls with their expected results, then replays it from many
 * threads. The constructor fills sets_ with seeded floats, points calls_ into those buffers, and
 * records the result bits of each call made on the constructing thread. In run() the workers walk
 * the list from different offsets and tally results whose bits differ; the tallies are added up
 * after the joins. calls_ holds raw pointers into sets_, so sets_ must not change once the calls
 * are listed.
 */
#include "workload.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "harness/run_case.h"
#include "harness/seeded.h"
#include "hostlib/fpenv.h"
#include "test_api.h"

using namespace tavro;

namespace {

// Outcomes of both signs across many binades, subnormals and zeros among them.
std::vector<float> random_outcomes(size_t n, uint32_t seed)
{
	std::vector<float> v(n);
	tavro::seeded random(seed);
	for (float &x : v) {
		uint32_t bits = random.pattern(100, 50); /* about 2^-27 .. 2^22 */
		if (random.one_in(256))
			bits &= 0x807FFFFFu; /* now and then a subnormal or a zero */
		std::memcpy(&x, &bits, sizeof x);
	}
	return v;
}

} // namespace

workload::workload()
{
	const int32_t sizes[] = {2, 10, 100, 1000, 5000};
	for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; i++)
		sets_.push_back(random_outcomes((size_t)sizes[i], 0x9E3779B9u * (uint32_t)(i + 1)));
	for (const std::vector<float> &set : sets_) {
		for (int stat = 0; stat < TAVRO_NSTATS; stat++)
			calls_.push_back({stat, set.data(), (int32_t)set.size(), 0});
	}
	const std::vector<float> &longest = sets_.back();
	// 5001 is one more than the longest set holds, so those calls count on the library turning the
	// count down before it reads the outcomes.
	for (int32_t count : {0, -3, 5001}) {
		for (int stat = 0; stat < TAVRO_NSTATS; stat++) {
			if (stat == TAVRO_STDEV && count == 0)
				continue; /* a domain error */
			calls_.push_back({stat, longest.data(), count, 0});
		}
	}
	for (workload_call &c : calls_)
		c.serial = call_stat(test_api().stat[c.stat], c.outcomes, c.count);
}

workload_report workload::run(int threads, int per_thread) const
{
	std::vector<double> results((size_t)threads);
	std::vector<long> mismatches((size_t)threads, 0);
	std::atomic<int> started{0};
	std::mutex first_lock;
	std::string first;
	const library_api &api = test_api();

	auto body = [&](int t) {
		// The floating-point control word belongs to a thread, so each worker sets its own before
		// it counts itself in and spins.
		fp_windows_default();
		started.fetch_add(1);
		while (started.load() < threads)
			std::this_thread::yield();
		double *result = &results[(size_t)t];
		for (int i = 0; i < per_thread; i++) {
			const workload_call &c = calls_[((size_t)t * 7u + (size_t)i) % calls_.size()];
			int32_t count = c.count;
			api.stat[c.stat](result, c.outcomes, &count);
			uint64_t bits;
			std::memcpy(&bits, result, sizeof bits);
			// Comparing bits lets identical NaNs match and tells -0 from 0, which == on doubles
			// would not.
			if (bits != c.serial) {
				mismatches[(size_t)t]++;
				std::lock_guard<std::mutex> hold(first_lock);
				if (first.empty())
					first = std::string(stat_names[c.stat]) + " count " + std::to_string(c.count) +
					        ": expected " + hex64(c.serial) + ", thread " + std::to_string(t) + " got " + hex64(bits);
			}
		}
	};
	std::vector<std::thread> pool;
	for (int t = 0; t < threads; t++)
		pool.emplace_back(body, t);
	for (std::thread &th : pool)
		th.join();

	workload_report report;
	report.calls = (long)threads * per_thread;
	for (long m : mismatches)
		report.mismatches += m;
	report.first = first;
	return report;
}
