/*
 * Exports the same TRIAL_LIMIT that over_limit checks counts against, so they agree.
 */
#include "limit.h"

extern "C" std::int32_t TAVRO32_CALL MAXNUMTRIALS(void)
{
	return tavro::TRIAL_LIMIT;
}
