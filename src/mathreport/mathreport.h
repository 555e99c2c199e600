#ifndef TAVRO32_MATHREPORT_H
#define TAVRO32_MATHREPORT_H

#include <stddef.h>

/* The buffers the error box is composed in, terminator included. */
#define TAVRO_MESSAGE_SIZE 80
#define TAVRO_PATH_SIZE 80

/* The square root STDEV takes: a set sign bit is a domain error, told in
   the error box and answered with DOMAIN_NAN. */
double tavro_guarded_sqrt(double x);

/* "sqrt: DOMAIN error", composed from "%s: %s error" into message. */
void tavro_format_message(char message[TAVRO_MESSAGE_SIZE], const char *function, const char *kind);

/* The caption for an executable's path: the text after the last
   backslash, else after the last colon, else the whole path. */
const char *tavro_caption_rule(const char *path);

/* Shown when the executable's path cannot be obtained. */
#define TAVRO_FALLBACK_CAPTION "tavro32.dll"

/* Shows the message to the user and returns once it has been dismissed.
   One implementation per platform. */
void tavro_error_box(const char *message);

#endif
