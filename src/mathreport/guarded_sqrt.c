#include <stdint.h>
#include <string.h>

#include "mathreport.h"

/* The quiet NaN a domain error is answered with; not the plain 0x7FF8000000000000. */
static const uint64_t DOMAIN_NAN = 0x7FF8002000000000ULL;

double tavro_guarded_sqrt(double x)
{
	uint64_t bits;
	memcpy(&bits, &x, sizeof bits);

	/* Both zeros come back as they are, sign included. */
	if (x == 0.0)
		return x;

	/* Any set sign bit is a domain error: negatives, -inf, and NaNs such as
	   the default NaN that 0/0 produces. */
	if (bits >> 63) {
		char message[TAVRO_MESSAGE_SIZE];
		double nan;
		tavro_format_message(message, "sqrt", "DOMAIN");
		tavro_error_box(message);
		memcpy(&nan, &DOMAIN_NAN, sizeof nan);
		return nan;
	}

	/* Correctly rounded (the sqrtsd instruction); +inf and +NaN pass through. */
	return __builtin_sqrt(x);
}
