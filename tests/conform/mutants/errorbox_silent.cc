// Broken on purpose: a domain error that shows no box. STDEV still gives
// DOMAIN_NAN; only the user is never told.
#include "mathreport.h"

void tavro::error_box(const char *) noexcept
{
}
