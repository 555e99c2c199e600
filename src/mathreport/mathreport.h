// The guarded square root and the error box it shows on a domain error.
#ifndef TAVRO32_MATHREPORT_H
#define TAVRO32_MATHREPORT_H

#include <cstddef>

#include "tavro32_contract.h"

namespace tavro {

// The square root STDEV takes: a set sign bit is a domain error, told in
// the error box and answered with DOMAIN_NAN.
double guarded_sqrt(double x) noexcept;

// Composes BOX_FORMAT into message; format_message's caller has made
// sure it fits.
void compose_message(char (&message)[MESSAGE_SIZE], const char *function, const char *kind) noexcept;

// "sqrt: DOMAIN error", composed from BOX_FORMAT into message. The pieces
// are the library's own literals, so the compiler checks that the text and
// its terminator fit the buffer: BOX_FORMAT less its two "%s", the pieces
// less their terminators, and one terminator.
template <std::size_t function_size, std::size_t kind_size>
void format_message(char (&message)[MESSAGE_SIZE], const char (&function)[function_size],
                    const char (&kind)[kind_size]) noexcept
{
	static_assert((sizeof BOX_FORMAT - 1 - 4) + (function_size - 1) + (kind_size - 1) + 1 <= MESSAGE_SIZE,
	              "the error message does not fit its buffer");
	compose_message(message, function, kind);
}

// Shows the message to the user and returns once it has been dismissed.
// One implementation per platform.
void error_box(const char *message) noexcept;

} // namespace tavro

#endif
