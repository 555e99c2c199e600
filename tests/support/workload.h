/*
 * A mix of calls on shared, read-only outcomes (every statistic, counts from
 * negative to over the limit, no domain error), with the results the same
 * calls give one after another. run() makes them from many threads at once,
 * each thread with its own result location, and counts what differs.
 */
#ifndef TAVRO_WORKLOAD_H
#define TAVRO_WORKLOAD_H

#include <cstdint>
#include <string>
#include <vector>

struct workload_call {
	int stat;
	const float *outcomes;
	int32_t count;
	uint64_t serial; /* the result of the call made alone */
};

struct workload_report {
	long calls = 0;
	long mismatches = 0;
	std::string first; /* the first mismatch, described */
};

class workload {
public:
	workload();
	const std::vector<workload_call> &calls() const { return calls_; }

	/* threads threads, per_thread calls each, all started together. The
	   result locations of the threads sit side by side in one array, where a
	   call that wrote past its own eight bytes could spoil a neighbour's. */
	workload_report run(int threads, int per_thread) const;

private:
	std::vector<std::vector<float>> sets_;
	std::vector<workload_call> calls_;
};

#endif
