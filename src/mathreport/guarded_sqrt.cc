#include <bit>
#include <cmath>

#include "arith.h"
#include "mathreport.h"

namespace tavro {

double guarded_sqrt(double x) noexcept
{
	// Both zeros come back as they are, sign included.
	if (x == 0.0)
		return x;

	// Any set sign bit is a domain error: negatives, -inf, and NaNs such as
	// the default NaN that 0/0 produces.
	if (std::signbit(x)) {
		char message[MESSAGE_SIZE];
		format_message(message, "sqrt", "DOMAIN");
		error_box(message);
		return DOMAIN_NAN;
	}

	// Correctly rounded (one instruction); +inf and +NaN pass through.
	return tavro::sqrt(x);
}

} // namespace tavro
