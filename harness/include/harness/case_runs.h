/*
 * A case's outcomes as runs of equal binary32 patterns, element 0 first:
 * the form the exporters give the case table in, for the Python package's
 * and the R package's tests (python/tests/export_cases.cc,
 * r/export-cases.cc). Uses the C++ library, so not for the programs that
 * have no runtime of their own.
 */
#ifndef TAVRO_CASE_RUNS_H
#define TAVRO_CASE_RUNS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "harness/cases.h"

namespace tavro {

struct outcome_run {
	uint32_t bits;
	size_t repeat;
};

inline std::vector<outcome_run> outcome_runs(const table_case &c)
{
	std::vector<float> outcomes(static_cast<size_t>(c.length > 0 ? c.length : 0));
	fill_outcomes(&c, outcomes.data());
	std::vector<outcome_run> runs;
	for (float outcome : outcomes) {
		uint32_t bits;
		std::memcpy(&bits, &outcome, sizeof bits);
		if (runs.empty() || runs.back().bits != bits)
			runs.push_back({bits, 1});
		else
			++runs.back().repeat;
	}
	return runs;
}

} // namespace tavro

#endif
