/*
 * libFuzzer target for the reader tavro-summary uses (host/): any
 * bytes, read as text and as binary32, must never crash or read outside the
 * input (AddressSanitizer watches; the input sits in a buffer of exactly its
 * size), and must read exactly as the reference reading below does: the same
 * verdict, the same error (fault, line, field, text), the same outcomes bit
 * for bit.
 *
 * The reference is written apart from the reader: it cuts the input into
 * lines, the lines at their commas and the pieces at their blanks, and reads
 * each number with the C library's strtof, except hex, which it rounds
 * itself from the exact value (glibc's strtof misrounds some hex inputs
 * next to zero: 0x1.000001p-150 gives 0, where 2^-149 is nearest). Text
 * after a UTF-16 byte-order mark it converts with the C library's iconv,
 * putting U+FFFD for each code unit (or odd last byte) iconv refuses.
 */
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavro_reader.h"
#include "tavro_hex.h"

namespace {

struct ref_error {
	tavro::read_fault fault;
	std::size_t line, field;
	std::string text;
};

struct ref_reading {
	std::vector<std::uint32_t> bits;
	std::optional<ref_error> error;
};

bool blank(char c)
{
	return std::strchr(" \t\r\v\f", c) && c != '\0';
}

std::vector<std::string_view> split(std::string_view s, char at)
{
	std::vector<std::string_view> parts;
	for (;;) {
		std::size_t cut = s.find(at);
		parts.push_back(s.substr(0, cut));
		if (cut == std::string_view::npos)
			return parts;
		s.remove_prefix(cut + 1);
	}
}

std::vector<std::string_view> words(std::string_view s)
{
	std::vector<std::string_view> out;
	std::size_t i = 0;
	while (i < s.size()) {
		if (blank(s[i])) {
			i++;
			continue;
		}
		std::size_t start = i;
		while (i < s.size() && !blank(s[i]))
			i++;
		out.push_back(s.substr(start, i - start));
	}
	return out;
}

int hex_value(char c)
{
	const char *digits = "0123456789abcdef";
	const char *at = std::strchr(digits, c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
	return c && at ? static_cast<int>(at - digits) : -1;
}

// A hex number strtof has taken whole, rounded once from its exact value:
// up to 15 significant digits exactly, the rest as a sticky bit, scaled in
// long double (64-bit significand, wide exponent), then rounded to float.
float hex_exactly(std::string_view s)
{
	bool negative = s[0] == '-';
	if (s[0] == '-' || s[0] == '+')
		s.remove_prefix(1);
	s.remove_prefix(2); // 0x
	std::uint64_t m = 0;
	int taken = 0;
	bool sticky = false, point = false;
	long long e = 0;
	std::size_t i = 0;
	for (; i < s.size() && s[i] != 'p' && s[i] != 'P'; i++) {
		if (s[i] == '.') {
			point = true;
			continue;
		}
		int d = hex_value(s[i]);
		if (taken == 0 && d == 0) {
			if (point)
				e -= 4;
			continue;
		}
		if (taken < 15) {
			m = m << 4 | static_cast<unsigned>(d);
			taken++;
			if (point)
				e -= 4;
		} else {
			sticky |= d != 0;
			if (!point)
				e += 4;
		}
	}
	if (i < s.size()) {
		long long p = std::strtoll(std::string(s.substr(i + 1)).c_str(), nullptr, 10); // saturates
		p = p > 100000000 ? 100000000 : p < -100000000 ? -100000000 : p;
		e += p;
	}
	float x;
	if (m == 0) {
		x = 0.0f;
	} else {
		int top = 63 - __builtin_clzll(m);
		if (e + top > 300)
			x = INFINITY;
		else if (e + top < -300)
			x = 0.0f;
		else
			x = static_cast<float>(std::ldexp(static_cast<long double>(m | (sticky ? 1 : 0)), static_cast<int>(e)));
	}
	return negative ? -x : x;
}

std::optional<std::uint32_t> ref_number(std::string_view word)
{
	std::string text(word); // strtof stops at a NUL byte: then not all of it is read
	char *end;
	float x = std::strtof(text.c_str(), &end);
	if (end != text.c_str() + text.size())
		return std::nullopt;
	std::string_view unsigned_part = word.substr(word[0] == '+' || word[0] == '-');
	if (unsigned_part.size() > 1 && unsigned_part[0] == '0' && (unsigned_part[1] == 'x' || unsigned_part[1] == 'X'))
		x = hex_exactly(word);
	return std::bit_cast<std::uint32_t>(x);
}

// UTF-16 in the given byte order as UTF-8, by iconv.
std::string ref_utf16(std::string_view in, const char *encoding)
{
	iconv_t cd = iconv_open("UTF-8", encoding);
	if (cd == reinterpret_cast<iconv_t>(-1))
		std::abort();
	std::string out;
	std::string buffer(in);
	char *from = buffer.data();
	std::size_t left = buffer.size();
	while (left > 0) {
		char chunk[256];
		char *to = chunk;
		std::size_t room = sizeof chunk;
		std::size_t done = iconv(cd, &from, &left, &to, &room);
		out.append(chunk, static_cast<std::size_t>(to - chunk));
		if (done == static_cast<std::size_t>(-1) && errno != E2BIG) { // EILSEQ, EINVAL: a unit it refuses
			out += "\xEF\xBF\xBD";
			std::size_t skip = left < 2 ? left : 2;
			from += skip;
			left -= skip;
			iconv(cd, nullptr, nullptr, nullptr, nullptr);
		}
	}
	iconv_close(cd);
	return out;
}

ref_reading ref_read_text(std::string_view input)
{
	std::string converted;
	if (input.substr(0, 3) == "\xEF\xBB\xBF") {
		input.remove_prefix(3);
	} else if (input.substr(0, 2) == "\xFF\xFE" || input.substr(0, 2) == "\xFE\xFF") {
		converted = ref_utf16(input.substr(2), input[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE");
		input = converted;
	}
	ref_reading r;
	std::vector<std::string_view> lines = split(input, '\n');
	for (std::size_t n = 0; n < lines.size(); n++) {
		std::string_view line = split(lines[n], '#')[0];
		std::vector<std::string_view> all = words(line);
		if (all.empty())
			continue;
		std::vector<std::string_view> pieces = split(line, ',');
		std::size_t field = 1;
		for (std::size_t k = 0; k < pieces.size(); k++) {
			std::vector<std::string_view> ws = words(pieces[k]);
			if (ws.empty()) {
				if (k > 0 && k + 1 == pieces.size())
					break; // the comma that ends the line
				r.error = ref_error{k == 0 ? tavro::read_fault::leading_comma : tavro::read_fault::empty_field,
				                    n + 1, field, ""};
				r.bits.clear();
				return r;
			}
			for (std::string_view w : ws) {
				std::optional<std::uint32_t> bits = ref_number(w);
				if (!bits) {
					r.error = ref_error{tavro::read_fault::not_a_number, n + 1, field, std::string(w)};
					r.bits.clear();
					return r;
				}
				r.bits.push_back(*bits);
				field++;
			}
		}
	}
	return r;
}

[[noreturn]] void disagree(std::string_view input, const std::string &what)
{
	std::fprintf(stderr, "reader and reference disagree: %s\ninput (%zu bytes):", what.c_str(), input.size());
	for (unsigned char c : input)
		std::fprintf(stderr, c >= 0x20 && c < 0x7F && c != '\\' ? "%c" : "\\x%02X", c);
	std::fprintf(stderr, "\n");
	std::abort();
}

using tavro::hex32;

void check_text(std::string_view input)
{
	tavro::reading got = tavro::read_text(input);
	ref_reading want = ref_read_text(input);
	if (got.error.has_value() != want.error.has_value())
		disagree(input, got.error ? "reader refused: " + tavro::describe(*got.error, "input")
		                          : "reference refused at line " + std::to_string(want.error->line) + ", field " +
		                                std::to_string(want.error->field) + ", text \"" + want.error->text + "\"");
	if (got.error) {
		const tavro::read_error &g = *got.error;
		const ref_error &w = *want.error;
		if (g.fault != w.fault || g.line != w.line || g.field != w.field || g.text != w.text)
			disagree(input, "reader: " + tavro::describe(g, "input") + "; reference: line " + std::to_string(w.line) +
			                    ", field " + std::to_string(w.field) + ", fault " +
			                    std::to_string(static_cast<int>(w.fault)) + ", text \"" + w.text + "\"");
		if (!got.outcomes.empty())
			disagree(input, "outcomes beside an error");
		return;
	}
	if (got.outcomes.size() != want.bits.size())
		disagree(input, std::to_string(got.outcomes.size()) + " outcomes, reference " + std::to_string(want.bits.size()));
	for (std::size_t i = 0; i < want.bits.size(); i++)
		if (std::bit_cast<std::uint32_t>(got.outcomes[i]) != want.bits[i])
			disagree(input, "outcome " + std::to_string(i) + ": expected " + hex32(want.bits[i]) + ", got " +
			                    hex32(std::bit_cast<std::uint32_t>(got.outcomes[i])));
}

void check_f32(std::string_view input)
{
	tavro::reading got = tavro::read_f32(input);
	if (input.size() % 4) {
		if (!got.error || got.error->fault != tavro::read_fault::partial_value || got.error->size != input.size() ||
		    !got.outcomes.empty())
			disagree(input, "binary32: a partial value not refused");
		return;
	}
	if (got.error || got.outcomes.size() != input.size() / 4)
		disagree(input, "binary32: whole values not read");
	for (std::size_t i = 0; i < got.outcomes.size(); i++) {
		std::uint32_t bits;
		std::memcpy(&bits, input.data() + 4 * i, 4); // x86: little-endian
		if (std::bit_cast<std::uint32_t>(got.outcomes[i]) != bits)
			disagree(input, "binary32 outcome " + std::to_string(i) + ": expected " + hex32(bits));
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	// libFuzzer's buffer is exactly `size` bytes: a read past it is a report.
	const std::string_view input(reinterpret_cast<const char *>(data), size);
	check_text(input);
	check_f32(input);
	return 0;
}
