/* Broken on purpose: a domain error that shows no box. STDEV still gives
   DOMAIN_NAN; only the user is never told. */
extern "C" {
#include "mathreport.h" /* the library's internal interface, in C */
}

void tavro_error_box(const char *)
{
}
