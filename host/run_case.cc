/*
 * Lays a case's outcomes in a guarded array and calls its statistic on a preset result location.
 */
#include "run_case.h"

#include <cstring>

#include "guarded.h"

uint64_t call_stat(tavro32_stat_fn fn, const float *outcomes, int32_t count)
{
	uint64_t bits = TAVRO_UNWRITTEN;
	double result;
	// memcpy carries the exact bit pattern across without breaking the aliasing rules.
	std::memcpy(&result, &bits, sizeof result);
	fn(&result, outcomes, &count);
	std::memcpy(&bits, &result, sizeof bits);
	return bits;
}

uint64_t run_case(const tavro_api *api, const tavro_case *c, int *ok)
{
	guarded_array array(static_cast<size_t>(c->length));
	if (!array.ok()) {
		*ok = -1;
		return 0;
	}
	tavro_case_outcomes(c, array.data());
	*ok = 0;
	return call_stat(api->stat[c->stat], array.data(), c->count);
}
