// The guarded square root and the error box it shows on a domain error.
#ifndef TAVRO32_MATHREPORT_H
#define TAVRO32_MATHREPORT_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavro {

// The quiet NaN a domain error is answered with; not the plain 0x7FF8000000000000.
inline constexpr double DOMAIN_NAN = std::bit_cast<double>(std::uint64_t{0x7FF8002000000000});

// The buffers the error box is composed in, terminator included.
inline constexpr std::size_t MESSAGE_SIZE = 80;
inline constexpr std::size_t PATH_SIZE = 80;

// Shown when the executable's path cannot be obtained.
inline constexpr const char FALLBACK_CAPTION[] = "tavro32.dll";

// The square root STDEV takes: a set sign bit is a domain error, told in
// the error box and answered with DOMAIN_NAN.
double guarded_sqrt(double x) noexcept;

// Composes "%s: %s error" into message; format_message's caller has
// made sure it fits.
void compose_message(char (&message)[MESSAGE_SIZE], const char *function, const char *kind) noexcept;

// "sqrt: DOMAIN error", composed from "%s: %s error" into message. The
// pieces are the library's own literals, so the compiler checks that the
// text and its terminator fit the buffer.
template <std::size_t function_size, std::size_t kind_size>
void format_message(char (&message)[MESSAGE_SIZE], const char (&function)[function_size],
                    const char (&kind)[kind_size]) noexcept
{
	static_assert(function_size + kind_size + sizeof ":  error" - 2 <= MESSAGE_SIZE,
	              "the error message does not fit its buffer");
	compose_message(message, function, kind);
}

// The caption for an executable's path: the text after the last
// backslash, else after the last colon, else the whole path.
constexpr std::string_view caption_rule(std::string_view path) noexcept
{
	auto cut = path.rfind('\\');
	if (cut == std::string_view::npos)
		cut = path.rfind(':');
	if (cut != std::string_view::npos)
		path.remove_prefix(cut + 1);
	return path;
}

static_assert(caption_rule("D:\\Apps\\Host\\RUN.EXE") == "RUN.EXE");
static_assert(caption_rule("D:RUN.EXE") == "RUN.EXE");
static_assert(caption_rule("RUN.EXE") == "RUN.EXE");

// Shows the message to the user and returns once it has been dismissed.
// One implementation per platform.
void error_box(const char *message) noexcept;

} // namespace tavro

#endif
