#include "hostlib/format.h"

#include <bit>
#include <charconv>
#include <limits>

#include "tavro32_contract.h"

namespace tavro {

static_assert(std::numeric_limits<double>::is_iec559, "results are binary64");

std::string shortest_decimal(double value)
{
	const auto bits = std::bit_cast<std::uint64_t>(value);
	const bool negative = bits >> 63;
	if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) {
		const bool nan = (bits & 0x000FFFFFFFFFFFFFull) != 0;
		return std::string(negative ? "-" : "") + (nan ? "nan" : "inf");
	}
	// to_chars without a precision gives the fewest digits that read back;
	// their count is the precision for %g's layout. Those digits are the
	// nearest ones except next to a power of two, where the gap below is
	// half the gap above: there the nearest digits of that length may not
	// read back, and one more digit does.
	char text[32];
	char *end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
	int digits = 0;
	for (const char *p = text; p < end && *p != 'e'; p++)
		digits += *p >= '0' && *p <= '9';
	for (int precision = digits;; precision++) {
		end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision).ptr;
		double back = 0;
		std::from_chars(text, end, back);
		if (std::bit_cast<std::uint64_t>(back) == bits)
			return std::string(text, static_cast<std::size_t>(end - text));
	}
}

std::string_view result_name(std::uint64_t bits)
{
	if (bits == OVERLIMIT_BITS)
		return "OVERLIMIT_RESULT";
	if (bits == DOMAIN_NAN_BITS)
		return "DOMAIN_NAN";
	return {};
}

} // namespace tavro
