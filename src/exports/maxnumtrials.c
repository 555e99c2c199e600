/*
 * Hands callers the header's trial limit as a constant, keeping no state.
 */
#include "tavro32.h"

int32_t TAVRO32_CALL MAXNUMTRIALS(void)
{
	return TAVRO32_MAXNUMTRIALS;
}
