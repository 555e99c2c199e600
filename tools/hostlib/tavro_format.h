#ifndef TAVRO_FORMAT_H
#define TAVRO_FORMAT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The shortest decimal that reads back to the same double ("inf", "-inf",
   "nan" and "-nan" for the rest), the same on every platform. */
void tavro_format_double(double value, char *out, size_t size);

/* "OVERLIMIT_RESULT", "DOMAIN_NAN", or NULL for any other pattern. */
const char *tavro_result_name(uint64_t bits);

#ifdef __cplusplus
}
#endif

#endif
