/*
 * Runs a table case against guarded memory and returns the result's raw bits.
 */
#include "run_case.h"

#include <string.h>

#include "guarded.h"

uint64_t call_stat(tavro32_stat_fn fn, const float *outcomes, int32_t count)
{
	/* Preset, so a callee that writes nothing yields TAVRO_UNWRITTEN. */
	uint64_t bits = TAVRO_UNWRITTEN;
	double result;
	memcpy(&result, &bits, sizeof result);
	fn(&result, outcomes, &count);
	memcpy(&bits, &result, sizeof bits);
	return bits;
}

/* Sets *ok to 0 after the call, or -1 if allocation failed. */
uint64_t run_case(const struct tavro_api *api, const struct tavro_case *c, int *ok)
{
	struct guarded g;
	if (guarded_alloc(&g, (size_t)c->length) != 0) {
		*ok = -1;
		return 0;
	}
	tavro_case_outcomes(c, g.outcomes);
	uint64_t bits = call_stat(api->stat[c->stat], g.outcomes, c->count);
	guarded_free(&g);
	*ok = 0;
	return bits;
}
