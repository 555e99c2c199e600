/*
 * Turns bytes into binary32 outcomes, or into the first problem met. For text, a byte-order mark
 * picks the path: UTF-16 is first rewritten as UTF-8, then the text is split at newlines, each
 * line into fields, and each field goes to the single-number parser, which takes the sign off
 * before it tells nan, hex and decimal forms apart. Raw binary32 skips all this and assembles each
 * pattern from its bytes. Problems travel back as values, and the line splitter drops outcomes
 * already gathered, so a reading never holds both numbers and an error.
 */
#include "tavro_reader.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace tavro {
namespace {

static_assert(std::numeric_limits<float>::is_iec559, "outcomes are binary32");

constexpr std::uint32_t SIGN_BIT = 0x80000000u;
constexpr std::uint32_t QUIET_NAN = 0x7FC00000u;
constexpr std::uint32_t NAN_PAYLOAD = 0x003FFFFFu; // below the quiet bit

// Newline is absent because read_lines has already split on it; CR counts as blank, so CRLF line
// ends need no other handling.
constexpr bool is_blank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

constexpr char lower(char c)
{
	return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool is_hex_digit(char c)
{
	return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f');
}

// Only s is lowered, so prefix must be given in lower case.
constexpr bool starts_with_nocase(std::string_view s, std::string_view prefix)
{
	if (s.size() < prefix.size())
		return false;
	for (std::size_t i = 0; i < prefix.size(); i++)
		if (lower(s[i]) != prefix[i])
			return false;
	return true;
}

// The n-char-sequence of nan(N) as strtoull with base 0 reads it, when it
// reads all of it: 0x hex, 0 octal, else decimal; too large saturates.
std::optional<std::uint64_t> c_integer(std::string_view s)
{
	if (s.empty())
		return 0;
	int base = 10;
	// A bare "0x" is too short for this branch; it falls to octal, stops at the x and gives
	// nothing.
	if (s.size() > 2 && s[0] == '0' && lower(s[1]) == 'x') {
		base = 16;
		s.remove_prefix(2);
	} else if (s[0] == '0') {
		base = 8;
	}
	std::uint64_t n = 0;
	auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n, base);
	// This must come before the range check: from_chars consumes all matching digits even when the
	// value overflows, so a stop short of the end means a foreign character, as in 08.
	if (ptr != s.data() + s.size())
		return std::nullopt;
	if (ec == std::errc::result_out_of_range)
		return std::numeric_limits<std::uint64_t>::max();
	return n;
}

// What follows "nan": nothing, or (CHARS) with CHARS letters, digits and '_'.
std::optional<float> parse_nan(std::string_view after)
{
	if (after.empty())
		return std::bit_cast<float>(QUIET_NAN);
	if (after.size() < 2 || after.front() != '(' || after.back() != ')')
		return std::nullopt;
	std::string_view chars = after.substr(1, after.size() - 2);
	for (char c : chars)
		if (!(is_hex_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_'))
			return std::nullopt;
	std::uint32_t payload = 0;
	// Characters that form no integer, as in nan(abc), leave the payload 0 and are still accepted.
	// nan(0x10) gives 0x7FC00010, and a saturated integer sets all 22 payload bits.
	if (std::optional<std::uint64_t> n = c_integer(chars))
		payload = static_cast<std::uint32_t>(*n & NAN_PAYLOAD);
	return std::bit_cast<float>(QUIET_NAN | payload);
}

// For a number from_chars found out of float's range: whether it lies
// beyond the largest float (else it is closer to zero than half the least
// subnormal). Out of range means far from 1, so the position of the leading
// digit and the exponent decide it: digits[.digits][(e|p)[sign]digits].
bool beyond_largest(std::string_view s, bool hex)
{
	std::int64_t lead = 0; // the power of the base at the leading nonzero digit
	std::size_t i = 0;
	std::int64_t whole = 0;
	// In decimal an 'e' starts the exponent although it is also a hex digit, so the scan stops
	// there. Leading zeros are not counted: 0012 gives whole = 2 and lead = 1.
	for (; i < s.size() && is_hex_digit(s[i]) && !(!hex && lower(s[i]) == 'e'); i++)
		if (whole || s[i] != '0')
			whole++;
	if (whole) {
		lead = whole - 1;
	} else if (i < s.size() && s[i] == '.') {
		std::int64_t zeros = 0;
		for (i++; i < s.size() && s[i] == '0'; i++)
			zeros++;
		lead = -(zeros + 1);
	}
	std::int64_t exponent = 0;
	std::size_t mark = s.find_first_of(hex ? "pP" : "eE");
	if (mark != std::string_view::npos) {
		bool negative = mark + 1 < s.size() && s[mark + 1] == '-';
		// The sign is passed over as a non-digit. Digits stop being added once the value reaches
		// 1000000000, so a very long exponent cannot overflow.
		for (std::size_t j = mark + 1; j < s.size(); j++)
			if (s[j] >= '0' && s[j] <= '9' && exponent < 1000000000)
				exponent = exponent * 10 + (s[j] - '0');
		if (negative)
			exponent = -exponent;
	}
	// 1e400 has lead 0 and gives 400, hence infinity; 0.001e-50 has lead -3 and gives -53, hence
	// zero. A hex digit spans four binary places while p counts single ones, so lead is scaled by
	// 4.
	return (hex ? 4 * lead : lead) + exponent >= 0;
}

std::optional<float> convert(std::string_view s, std::chars_format format)
{
	float value = 0;
	const char *end = s.data() + s.size();
	auto [ptr, ec] = std::from_chars(s.data(), end, value, format);
	// The whole field must be consumed, so 1.5x is refused rather than read as 1.5.
	if (ptr != end)
		return std::nullopt;
	if (ec == std::errc::result_out_of_range) // from_chars leaves value as it was
		return beyond_largest(s, format == std::chars_format::hex) ? std::numeric_limits<float>::infinity() : 0.0f;
	if (ec != std::errc())
		return std::nullopt;
	return value;
}

// A number without its sign.
std::optional<float> parse_magnitude(std::string_view s)
{
	if (starts_with_nocase(s, "nan"))
		return parse_nan(s.substr(3));
	if (s.size() >= 2 && s[0] == '0' && lower(s[1]) == 'x') {
		// from_chars takes hex digits without the 0x, and would take a sign,
		// inf or nan after it, where strtod reads only the 0.
		std::string_view digits = s.substr(2);
		if (digits.empty() || !(is_hex_digit(digits[0]) || digits[0] == '.'))
			return std::nullopt;
		// libstdc++ 12 also takes two signs in the exponent (0x1p+-2 as 0x1p-2).
		std::size_t p = digits.find_first_of("pP");
		if (p != std::string_view::npos) {
			std::string_view exponent = digits.substr(p + 1);
			if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
				exponent.remove_prefix(1);
			if (exponent.empty() || exponent[0] < '0' || exponent[0] > '9')
				return std::nullopt;
		}
		return convert(digits, std::chars_format::hex);
	}
	// inf and infinity are also read here, since from_chars accepts them in any case.
	return convert(s, std::chars_format::general);
}

// Appends the line's numbers to outcomes as it goes, so on an error those before the bad field are
// already there; read_lines clears them.
std::optional<read_error> read_line(std::string_view text, std::size_t line, std::vector<float> &outcomes)
{
	text = text.substr(0, text.find('#')); // a comment runs to the end of the line
	std::size_t i = 0;
	while (i < text.size() && is_blank(text[i]))
		i++;
	if (i == text.size())
		return std::nullopt;
	std::size_t field = 1;
	bool numbers = false;   // a number seen on this line
	bool comma = false;     // a comma since the last number
	for (;;) {
		while (i < text.size() && is_blank(text[i]))
			i++;
		if (i == text.size())
			return std::nullopt; // a comma here ended the last field
		if (text[i] == ',') {
			if (!numbers)
				return read_error{read_fault::leading_comma, line, field, {}};
			// field already names the number still to come: in "1,,2" it became 2 after the 1, so
			// the second comma reports field 2 as empty.
			if (comma)
				return read_error{read_fault::empty_field, line, field, {}};
			comma = true;
			i++;
			continue;
		}
		std::size_t start = i;
		while (i < text.size() && !is_blank(text[i]) && text[i] != ',')
			i++;
		std::string_view token = text.substr(start, i - start);
		std::optional<float> x = parse_number(token);
		if (!x)
			return read_error{read_fault::not_a_number, line, field, std::string(token)};
		outcomes.push_back(*x);
		field++;
		numbers = true;
		comma = false;
	}
}

reading read_lines(std::string_view bytes)
{
	reading r;
	std::size_t line = 1;
	for (std::size_t pos = 0;; line++) {
		// Input that ends in a newline leaves pos at the size, where find gives npos and one last
		// empty line is read harmlessly. Empty input takes the same path and yields no outcomes
		// and no error.
		std::size_t end = bytes.find('\n', pos);
		if (end == std::string_view::npos)
			end = bytes.size();
		if (std::optional<read_error> e = read_line(bytes.substr(pos, end - pos), line, r.outcomes)) {
			r.outcomes.clear();
			r.error = std::move(e);
			return r;
		}
		if (end == bytes.size())
			return r;
		pos = end + 1;
	}
}

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_BOM = "\xFF\xFE";
constexpr std::string_view UTF16BE_BOM = "\xFE\xFF";
constexpr char32_t REPLACEMENT = 0xFFFD;

// Expects no surrogates and nothing above 0x10FFFF, which utf16_to_utf8 ensures. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void append_utf8(std::string &out, char32_t c)
{
	if (c < 0x80) {
		out += static_cast<char>(c);
	} else if (c < 0x800) {
		out += static_cast<char>(0xC0 | c >> 6);
		out += static_cast<char>(0x80 | (c & 0x3F));
	} else if (c < 0x10000) {
		out += static_cast<char>(0xE0 | c >> 12);
		out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
		out += static_cast<char>(0x80 | (c & 0x3F));
	} else {
		out += static_cast<char>(0xF0 | c >> 18);
		out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
		out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
		out += static_cast<char>(0x80 | (c & 0x3F));
	}
}

} // namespace

std::optional<float> parse_number(std::string_view token)
{
	bool negative = false;
	if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
		negative = token[0] == '-';
		token.remove_prefix(1);
	}
	// One sign at most: from_chars would take a '-' of its own.
	if (token.empty() || token[0] == '+' || token[0] == '-')
		return std::nullopt;
	std::optional<float> x = parse_magnitude(token);
	// Setting the bit in the pattern, rather than negating by arithmetic, gives -0 its sign and
	// keeps a NaN's payload.
	if (x && negative)
		x = std::bit_cast<float>(std::bit_cast<std::uint32_t>(*x) | SIGN_BIT);
	return x;
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian)
{
	auto unit = [&](std::size_t i) -> char32_t {
		// The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the
		// other half of the unit.
		const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
		return big_endian ? char32_t{first} << 8 | second : char32_t{second} << 8 | first;
	};
	auto is_high = [](char32_t u) { return u >= 0xD800 && u < 0xDC00; };
	auto is_low = [](char32_t u) { return u >= 0xDC00 && u < 0xE000; };
	std::string out;
	out.reserve(bytes.size() / 2);
	std::size_t i = 0;
	for (; i + 1 < bytes.size(); i += 2) {
		char32_t c = unit(i);
		// The i + 3 test makes sure the second unit is complete before it is read. D83D DE00 gives
		// 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate without its partner is replaced
		// alone, and the next unit is decoded on its own.
		if (is_high(c) && i + 3 < bytes.size() && is_low(unit(i + 2))) {
			c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
			i += 2;
		} else if (is_high(c) || is_low(c)) {
			c = REPLACEMENT;
		}
		append_utf8(out, c);
	}
	if (i < bytes.size())
		append_utf8(out, REPLACEMENT);
	return out;
}

reading read_text(std::string_view bytes)
{
	if (bytes.starts_with(UTF8_BOM))
		return read_lines(bytes.substr(UTF8_BOM.size()));
	// The converted string is a temporary that lives until read_lines returns. That suffices
	// because a reading owns its floats and error text and holds no view of the input.
	if (bytes.starts_with(UTF16LE_BOM))
		return read_lines(utf16_to_utf8(bytes.substr(UTF16LE_BOM.size()), false));
	if (bytes.starts_with(UTF16BE_BOM))
		return read_lines(utf16_to_utf8(bytes.substr(UTF16BE_BOM.size()), true));
	return read_lines(bytes);
}

reading read_f32(std::string_view bytes)
{
	reading r;
	if (bytes.size() % 4 != 0) {
		r.error = read_error{read_fault::partial_value, 0, 0, {}};
		r.error->size = bytes.size();
		return r;
	}
	r.outcomes.reserve(bytes.size() / 4);
	for (std::size_t i = 0; i < bytes.size(); i += 4) {
		std::uint32_t bits = 0;
		// Going from the highest byte down makes the result independent of the machine's byte
		// order: 00 00 80 3F gives 0x3F800000, which is 1.0f.
		for (int b = 3; b >= 0; b--)
			bits = bits << 8 | static_cast<unsigned char>(bytes[i + b]);
		r.outcomes.push_back(std::bit_cast<float>(bits));
	}
	return r;
}

std::string describe(const read_error &error, std::string_view name)
{
	std::string where = std::string(name) + ":" + std::to_string(error.line) + ": ";
	switch (error.fault) {
	case read_fault::not_a_number: {
		constexpr std::size_t SHOWN = 60;
		std::string shown;
		// The cut counts bytes, so a UTF-8 character of three bytes shows as three question marks.
		for (char c : std::string_view(error.text).substr(0, SHOWN))
			shown += (c >= 0x20 && c < 0x7F) ? c : '?';
		if (error.text.size() > SHOWN)
			shown += "...";
		return where + "not a number: \"" + shown + "\"";
	}
	case read_fault::empty_field:
		return where + "field " + std::to_string(error.field) + " is empty (nothing between two commas)";
	case read_fault::leading_comma:
		return where + "field " + std::to_string(error.field) + " is empty (the line starts with a comma)";
	// A size error belongs to no line, so it leaves the switch and is worded without the line
	// number.
	case read_fault::partial_value:
		break;
	}
	return std::string(name) + ": " + std::to_string(error.size) +
	       " bytes is not a whole number of 4-byte binary32 values";
}

} // namespace tavro
