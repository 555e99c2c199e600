/*
 * libFuzzer target for the reader tavro-summary uses (hostlib/reader.h): any
 * bytes, read as text and as binary32, must never crash or read outside the
 * input (AddressSanitizer watches; the input sits in a buffer of exactly its
 * size), and must read exactly as the reference reading below does: the same
 * verdict, the same error (fault, line, field, text), the same outcomes bit
 * for bit.
 *
 * Each input is read in the default layout (a list of numbers) and in one
 * of the table layouts, chosen by its first byte.
 *
 * The reference is written apart from the reader: it cuts the input into
 * lines; a list line it first marks where its quotes run and where its
 * comment starts, then cuts it at the delimiters into cells and the cells
 * at the blanks into words; a table line it cuts into cells at the
 * delimiters outside quotes. It reads each number with the C library's
 * strtof, except hex, which it rounds itself from the exact value (glibc's
 * strtof misrounds some hex inputs next to zero: 0x1.000001p-150 gives 0,
 * where 2^-149 is nearest), and the old Microsoft spellings, which it
 * matches with a regular expression. Text after a UTF-16 byte-order mark it
 * converts with the C library's iconv, putting U+FFFD for each code unit
 * (or odd last byte) iconv refuses.
 */
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/hex.h"
#include "hostlib/reader.h"

using namespace tavro;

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
	// A number is the whole word: strtof would skip white space before it
	// (a quoted " .5"), which no number starts with.
	if (word.empty() || std::isspace(static_cast<unsigned char>(word[0])))
		return std::nullopt;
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

// The spellings of Microsoft's older runtimes, matched whole, and the
// pattern the reader must give for each.
std::optional<std::uint32_t> ref_msvc(const std::string &word)
{
	static const std::regex spelling("([+-]?)1\\.#(INF|QNAN|IND|SNAN)0*([eE][+-]?0+)?", std::regex::icase);
	std::smatch m;
	if (!std::regex_match(word, m, spelling))
		return std::nullopt;
	std::string name = m[2];
	for (char &c : name)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	const bool minus = m[1] == "-";
	if (name == "INF")
		return minus ? 0xFF800000u : 0x7F800000u;
	if (name == "QNAN")
		return minus ? 0xFFC00001u : 0x7FC00000u;
	if (name == "IND")
		return minus ? 0xFFC00000u : 0x7FC00000u;
	return minus ? 0xFF800001u : 0x7F800001u; // SNAN
}

bool ref_error_cell(std::string_view word)
{
	std::string upper(word);
	for (char &c : upper)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	for (const char *cell : {"#N/A", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!"})
		if (upper == cell)
			return true;
	return false;
}

std::string ref_lower(std::string_view s)
{
	std::string out(s);
	for (char &c : out)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return out;
}

bool ref_missing(std::string_view word)
{
	const std::string w = ref_lower(word);
	return w == "na" || w == "n/a" || w == "null" || w == "#n/a";
}

bool ref_truth(std::string_view word)
{
	const std::string w = ref_lower(word);
	return w == "true" || w == "false";
}

// A comment's start: no error cell, with any commas and semicolons after it.
bool ref_error_start(std::string_view word)
{
	while (!word.empty() && (word.back() == ',' || word.back() == ';'))
		word.remove_suffix(1);
	return ref_error_cell(word);
}

// 1,234.50, 1.234,5, 1 234,5: groups of three after one mark, then maybe
// another mark and digits.
bool ref_grouped(const std::string &word)
{
	static const std::regex grouped("[+-]?[1-9][0-9]{0,2}(,|\\.|'| |\xC2\xA0|\xE2\x80\xAF)[0-9]{3}(\\1[0-9]{3})*([.,][0-9]*)?");
	std::smatch m;
	if (!std::regex_match(word, m, grouped))
		return false;
	return !m[3].matched || m[3].str().substr(0, 1) != m[1].str();
}

// A field's number: with the decimal comma, no '.' and each ',' a point.
std::optional<std::uint32_t> ref_value(std::string_view word, bool decimal_comma)
{
	std::string text(word);
	if (decimal_comma) {
		if (text.find('.') != std::string::npos)
			return std::nullopt;
		const std::string digits = text.substr(!text.empty() && (text[0] == '+' || text[0] == '-'));
		if (!digits.empty() && (digits.front() == ',' || digits.back() == ','))
			return std::nullopt;
		std::replace(text.begin(), text.end(), ',', '.');
	}
	if (text.empty())
		return std::nullopt;
	if (std::optional<std::uint32_t> bits = ref_msvc(text))
		return bits;
	return ref_number(text);
}

bool ref_text_like(std::string_view s)
{
	if (s.size() > 1 && s[0] == '"')
		s.remove_prefix(1);
	const auto c = s.empty() || s[0] == '"' ? 0 : static_cast<unsigned char>(s[0]);
	return std::isalpha(c) || c == '_' || c >= 0x80;
}

// The line as the messages show it: its trailing blanks, tabs too, dropped.
std::string ref_trim_end(std::string_view s, char)
{
	while (!s.empty() && blank(s.back()))
		s.remove_suffix(1);
	return std::string(s);
}

// A field as it stands, and what it holds: inside a quote that opens it and
// closes at its very end ("" one quote), else itself.
struct ref_field {
	std::string raw, contents;
	bool unclosed = false;
};

ref_field ref_unquote(std::string_view raw, bool unclosed)
{
	ref_field f{std::string(raw), std::string(raw), unclosed};
	if (unclosed || raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
		return f;
	std::string inner;
	for (std::size_t i = 1; i + 1 < raw.size(); i++) {
		if (raw[i] == '"') {
			if (raw[i + 1] != '"' || i + 2 == raw.size())
				return f; // a closing quote before the end
			i++;
		}
		inner += raw[i];
	}
	f.contents = inner;
	return f;
}

ref_error make_error(tavro::read_fault fault, std::size_t line, std::size_t field, std::string text = "")
{
	return ref_error{fault, line, field, std::move(text)};
}

// Why a field is no number.
ref_error ref_bad(const ref_field &f, std::size_t n, std::size_t k)
{
	if (ref_error_cell(f.contents))
		return make_error(tavro::read_fault::error_cell, n, k, f.raw);
	if (ref_missing(f.contents))
		return make_error(tavro::read_fault::missing_value, n, k, f.raw);
	if (ref_truth(f.contents))
		return make_error(tavro::read_fault::truth_value, n, k, f.raw);
	if (ref_grouped(f.contents))
		return make_error(tavro::read_fault::grouped, n, k, f.raw);
	return make_error(tavro::read_fault::not_a_number, n, k, f.raw);
}

// A list: the line's quotes found first (one opens where a field can start,
// at the line's start or after a blank or the delimiter), then its comment
// (a '#' where a field can start, unless an error cell stands there), then
// its cells at the delimiters and the words of each cell at the blanks.
std::optional<ref_error> ref_list_line(std::string_view line, std::size_t n, const tavro::text_layout &layout,
                                       const tavro::guesses &guessed, bool &first, std::size_t &empty,
                                       std::vector<std::uint32_t> &bits)
{
	const char sep = layout.separator();
	auto is_blank = [&](char c) { return blank(c) && c != sep; };
	if (!layout.list && std::all_of(line.begin(), line.end(), is_blank)) {
		if (!first)
			empty = empty ? empty : n;
		return std::nullopt;
	}
	struct word {
		std::size_t begin, end;
		bool unclosed;
		bool tab_before; // a tab between it and the word before, in its cell
	};
	std::vector<std::vector<word>> cells(1);
	bool in_quote = false, tab = false, word_tab = false;
	std::size_t begin = 0, quote_at = 0;
	bool in_word = false;
	std::size_t cut = line.size();
	for (std::size_t i = 0; i < line.size(); i++) {
		const char c = line[i];
		if (in_quote) {
			if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
				i++;
			else if (c == '"')
				in_quote = false;
			continue;
		}
		const bool at_start = !in_word;
		if (is_blank(c) || c == sep) {
			if (in_word)
				cells.back().push_back({begin, i, false, word_tab});
			in_word = false;
			tab |= c == '\t';
			if (c == sep) {
				cells.emplace_back();
				tab = false;
			}
			continue;
		}
		if (at_start && c == '#') {
			std::size_t end = i;
			while (end < line.size() && !is_blank(line[end]) && line[end] != sep)
				end++;
			if (!ref_error_start(line.substr(i, end - i))) {
				cut = i;
				break;
			}
		}
		if (at_start) {
			begin = i;
			in_word = true;
			word_tab = tab;
			tab = false;
			if (c == '"') {
				in_quote = true;
				quote_at = i;
			}
		}
	}
	if (in_quote)
		cells.back().push_back({quote_at, line.size(), true, word_tab});
	else if (in_word)
		cells.back().push_back({begin, cut, false, word_tab});

	// The fields up to the first problem, and the problem.
	std::vector<ref_field> fields;
	std::optional<ref_error> problem;
	bool columns = false;
	std::size_t with_words = 0;
	for (std::size_t k = 0; k < cells.size() && !problem; k++) {
		if (cells[k].empty()) {
			if (k + 1 == cells.size())
				break;
			problem = fields.empty() ? make_error(tavro::read_fault::leading_comma, n, 1)
			                         : make_error(tavro::read_fault::empty_field, n, fields.size() + 1);
			break;
		}
		with_words++;
		for (std::size_t w = 0; w < cells[k].size(); w++) {
			const word &wd = cells[k][w];
			if (w > 0 && wd.tab_before)
				columns = true;
			fields.push_back(ref_unquote(line.substr(wd.begin, wd.end - wd.begin), wd.unclosed));
			if (wd.unclosed) {
				problem = make_error(tavro::read_fault::unclosed_quote, n, fields.size(), fields.back().raw);
				break;
			}
		}
	}
	columns |= fields.size() > 1;
	if (fields.empty() && !problem)
		return std::nullopt;
	if (empty)
		return make_error(tavro::read_fault::empty_line, empty, 1);
	if (first) {
		first = false;
		auto names = [&](const ref_field &f) {
			return !f.unclosed && !ref_error_cell(f.contents) && !ref_missing(f.contents) && !ref_truth(f.contents) &&
			       !ref_value(f.contents, layout.decimal_comma) && ref_text_like(f.contents);
		};
		if (!layout.list && !fields.empty() && names(fields[0]))
			return make_error(tavro::read_fault::header_line, n, 1, ref_trim_end(line, sep));
		// ",outcome": a header whose first name is empty.
		if (!layout.list && fields.empty() && problem && problem->fault == tavro::read_fault::leading_comma &&
		    cells.size() > 1 && !cells[1].empty()) {
			const word &wd = cells[1][0];
			if (names(ref_unquote(line.substr(wd.begin, wd.end - wd.begin), wd.unclosed)))
				return make_error(tavro::read_fault::header_line, n, 1, ref_trim_end(line, sep));
		}
	}
	if (problem)
		return problem;
	if (columns && !layout.list)
		return make_error(tavro::read_fault::columns, n, 0, ref_trim_end(line, sep));
	// --list: a word of the line, before its comment, that is a grouped
	// number.
	if (layout.list && !layout.decimal_comma) {
		const std::string_view before = line.substr(0, cut);
		for (std::size_t i = 0; i < before.size();) {
			if (is_blank(before[i])) {
				i++;
				continue;
			}
			std::size_t end = i;
			while (end < before.size() && !is_blank(before[end]))
				end++;
			if (ref_grouped(std::string(before.substr(i, end - i))))
				return make_error(tavro::read_fault::grouped, n, 0, std::string(before.substr(i, end - i)));
			i = end;
		}
	}
	for (std::size_t k = 0; k < fields.size(); k++) {
		std::optional<std::uint32_t> x = ref_value(fields[k].contents, layout.decimal_comma);
		if (ref_error_cell(fields[k].contents) || !x)
			return ref_bad(fields[k], n, k + 1);
		if (guessed.decimal_comma && layout.decimal_comma && ref_grouped(fields[k].contents))
			return make_error(tavro::read_fault::grouped, n, k + 1, fields[k].raw);
		bits.push_back(*x);
	}
	return std::nullopt;
}

// A table: cells at the delimiters outside quotes (a quote opens only as a
// cell's first non-blank); a comment at a cell's start, or after a blank in
// an unquoted cell, ends the line unless an error cell stands there.
struct ref_table {
	const tavro::text_layout &layout;
	const tavro::guesses &guessed;
	char sep;
	bool first = true;
	std::size_t column;
	std::size_t empty = 0;   // the first line of blanks only since the header or a row
	bool by_blanks = false;  // cut at runs of blanks (the delimiter ' ')
	std::size_t names = 0;   // the header's cells
	std::size_t width = 0;   // a guessed column: the first row's cells

	bool is_blank(char c) const { return blank(c) && (c != sep || by_blanks); }

	// Two numbers in one cell, another separator between them: a digit,
	// spaces, a blank or ';' (',' without the decimal comma), spaces, a digit.
	bool cuts(const std::string &raw) const
	{
		std::string others = layout.decimal_comma ? "\t ;" : "\t ;,";
		others.erase(std::remove(others.begin(), others.end(), sep), others.end());
		const std::regex cut("[0-9] *[" + others + "] *[0-9]");
		return std::regex_search(raw, cut);
	}
	std::string trim(std::string_view s) const
	{
		while (!s.empty() && is_blank(s.front()))
			s.remove_prefix(1);
		while (!s.empty() && is_blank(s.back()))
			s.remove_suffix(1);
		return std::string(s);
	}

	// The cells at the delimiters outside quotes; none for a comment only.
	std::optional<ref_error> at_delimiters(std::string_view text, std::size_t n, std::vector<ref_field> &cells) const
	{
		std::size_t i = 0;
		bool done = false;
		while (!done) {
			std::size_t start = i;
			while (start < text.size() && is_blank(text[start]))
				start++;
			std::size_t end = start;
			bool quoted = start < text.size() && text[start] == '"', open = quoted;
			if (quoted) {
				for (end = start + 1; end < text.size() && open; end++) {
					if (text[end] == '"' && end + 1 < text.size() && text[end + 1] == '"')
						end++;
					else if (text[end] == '"')
						open = false;
				}
			}
			if (open)
				return make_error(tavro::read_fault::unclosed_quote, n, cells.size() + 1, std::string(text.substr(start)));
			while (end < text.size() && text[end] != sep)
				end++;
			std::string cell = trim(text.substr(start, end - start));
			if (!cell.empty() && cell[0] == '#' && !ref_error_start(cell))
				break;
			ref_field f = ref_unquote(cell, false);
			const bool clean = quoted && f.contents != f.raw; // in quotes, and nothing after them
			if (!clean)
				for (std::size_t k = 1; k < cell.size(); k++)
					if (cell[k] == '#' && is_blank(cell[k - 1]) && !ref_error_start(trim(cell.substr(k)))) {
						cell = trim(cell.substr(0, k));
						done = true;
						break;
					}
			if (!clean)
				f = ref_field{cell, cell, false};
			cells.push_back(f);
			if (done || end == text.size())
				break;
			i = end + 1;
			if (i == text.size()) {
				cells.push_back({});
				break;
			}
		}
		if (cells.size() == 1 && cells[0].raw.empty())
			cells.clear();
		return std::nullopt;
	}

	// The words between runs of blanks, a quote opening one running to its
	// closing quote; a '#' opening one a comment unless an error cell.
	std::optional<ref_error> at_blanks(std::string_view text, std::size_t n, std::vector<ref_field> &cells) const
	{
		std::size_t i = 0;
		bool tab_runs = false, space_runs = false;
		for (;;) {
			std::size_t run_tabs = 0;
			while (i < text.size() && is_blank(text[i]))
				run_tabs += text[i++] == '\t';
			if (i == text.size())
				return std::nullopt;
			std::size_t end = i;
			bool open = text[i] == '"';
			if (open)
				for (end = i + 1; end < text.size() && open; end++) {
					if (text[end] == '"' && end + 1 < text.size() && text[end + 1] == '"')
						end++;
					else if (text[end] == '"')
						open = false;
				}
			while (end < text.size() && !is_blank(text[end]))
				end++;
			const std::string_view wd = text.substr(i, end - i);
			if (wd[0] == '#' && !ref_error_start(wd))
				return std::nullopt;
			if (!cells.empty()) {
				(run_tabs ? tab_runs : space_runs) = true;
				if (tab_runs && space_runs)
					return make_error(tavro::read_fault::cut_number, n, 0, ref_trim_end(text, sep));
			}
			if (run_tabs > 1 || (cells.empty() && run_tabs > 0))
				return make_error(tavro::read_fault::tab_gap, n, cells.size() + 1, ref_trim_end(text, sep));
			if (open)
				return make_error(tavro::read_fault::unclosed_quote, n, cells.size() + 1, std::string(text.substr(i)));
			cells.push_back(ref_unquote(wd, false));
			i = end;
		}
	}

	std::optional<ref_error> line(std::string_view text, std::size_t n, std::vector<std::uint32_t> &bits)
	{
		if (std::all_of(text.begin(), text.end(), [&](char c) { return is_blank(c); })) {
			if (!first)
				empty = empty ? empty : n;
			return std::nullopt;
		}
		std::vector<ref_field> cells;
		if (std::optional<ref_error> e = by_blanks ? at_blanks(text, n, cells) : at_delimiters(text, n, cells))
			return e;
		if (cells.empty())
			return std::nullopt;
		if (guessed.delimiter && sep == ',')
			for (const ref_field &c : cells)
				if (c.raw == c.contents && c.raw.find(';') != std::string::npos)
					return make_error(tavro::read_fault::other_delimiter, n, 0, ref_trim_end(text, sep));
		if (!by_blanks)
			for (std::size_t k = 0; k < cells.size(); k++)
				if (cells[k].raw == cells[k].contents && cuts(cells[k].raw))
					return ref_grouped(cells[k].raw) ? make_error(tavro::read_fault::grouped, n, k + 1, cells[k].raw)
					                                 : make_error(tavro::read_fault::cut_number, n, 0, ref_trim_end(text, sep));
		const bool first_line = first;
		first = false;
		if (first_line && layout.header) {
			empty = 0;
			names = cells.size();
			if (!layout.column_name.empty()) {
				std::size_t found = 0, count = 0;
				std::string names;
				for (std::size_t k = 0; k < cells.size(); k++) {
					names += (k ? ", \"" : "\"") + cells[k].contents + "\"";
					if (cells[k].contents == layout.column_name) {
						count++;
						found = found ? found : k + 1;
					}
				}
				if (count > 1)
					return make_error(tavro::read_fault::repeated_name, n, 0);
				if (!count)
					return make_error(tavro::read_fault::unknown_name, n, 0, names);
				column = found;
			} else if (!column) {
				for (std::size_t k = 1; k < cells.size(); k++)
					if (!cells[k].contents.empty())
						return make_error(tavro::read_fault::header_columns, n, 0, ref_trim_end(text, sep));
				column = 1;
			}
			if (column <= cells.size()) {
				const ref_field &name = cells[column - 1];
				if (ref_error_cell(name.contents) || ref_missing(name.contents) || ref_truth(name.contents))
					return make_error(tavro::read_fault::not_a_name, n, column, name.raw);
			}
			return std::nullopt;
		}
		const std::size_t col = column ? column : 1;
		if (empty)
			return make_error(tavro::read_fault::empty_line, empty, col);
		if (!layout.column && layout.column_name.empty())
			for (std::size_t k = 1; k < cells.size(); k++)
				if (!cells[k].raw.empty())
					return make_error(tavro::read_fault::columns, n, 0, ref_trim_end(text, sep));
		if (guessed.column) {
			std::size_t count = cells.size();
			while (count > 1 && cells[count - 1].raw.empty())
				count--;
			width = width ? width : count;
			if (count != width)
				return make_error(tavro::read_fault::missing_column, n, width, ref_trim_end(text, sep));
		}
		// An offered column beside a quoted decimal comma ("0,5") at commas.
		if (guessed.column && sep == ',' && !layout.decimal_comma)
			for (std::size_t k = 0; k < cells.size(); k++)
				if (cells[k].raw != cells[k].contents && cells[k].contents.find(',') != std::string::npos &&
				    ref_value(cells[k].contents, true))
					return make_error(tavro::read_fault::not_a_number, n, k + 1, cells[k].raw);
		if (layout.header && by_blanks && cells.size() > names)
			for (std::size_t k = 0; k + 1 < cells.size(); k++)
				if (cells[k].raw == cells[k].contents && cells[k + 1].raw == cells[k + 1].contents &&
				    ref_grouped(cells[k].raw + " " + cells[k + 1].raw))
					return make_error(tavro::read_fault::grouped, n, k + 1, cells[k].raw + " " + cells[k + 1].raw);
		if (layout.header && by_blanks && cells.size() > names)
			return make_error(tavro::read_fault::unnamed_columns, n, names, ref_trim_end(text, sep));
		if (cells.size() < col)
			return make_error(tavro::read_fault::missing_column, n, col, ref_trim_end(text, sep));
		const ref_field &f = cells[col - 1];
		if (f.raw.empty())
			return make_error(tavro::read_fault::empty_cell, n, col);
		// Read at commas or blanks, a grouped number cut there: 1,234.50;
		// not in a row of as many cells as the header names.
		const bool as_named = sep == ',' && layout.header && names > 1 && cells.size() == names;
		if ((sep == ',' || by_blanks) && f.raw == f.contents && !as_named) {
			std::string joined = f.raw;
			for (std::size_t k = col; k < cells.size() && cells[k].raw == cells[k].contents; k++) {
				joined += (by_blanks ? " " : ",") + cells[k].raw;
				if (ref_grouped(joined))
					return make_error(tavro::read_fault::grouped, n, col, joined);
			}
		}
		std::optional<std::uint32_t> x = ref_value(f.contents, layout.decimal_comma);
		if (ref_error_cell(f.contents) || !x) {
			if (first_line && !ref_error_cell(f.contents) && !ref_missing(f.contents) && !ref_truth(f.contents) &&
			    ref_text_like(f.contents))
				return make_error(tavro::read_fault::header_line, n, col, ref_trim_end(text, sep));
			return ref_bad(f, n, col);
		}
		if (guessed.decimal_comma && layout.decimal_comma && ref_grouped(f.contents))
			return make_error(tavro::read_fault::grouped, n, col, f.raw);
		bits.push_back(*x);
		return std::nullopt;
	}
};

// The text as the reader reads it: a UTF-8 byte-order mark dropped, or
// UTF-16 after its mark converted; then a UTF-8 mark after the first one
// dropped too; each CR that no LF follows (after more CRs) an LF.
std::string ref_decode(std::string_view input)
{
	std::string text;
	bool marked = true;
	if (input.substr(0, 3) == "\xEF\xBB\xBF")
		text = input.substr(3);
	else if (input.substr(0, 2) == "\xFF\xFE" || input.substr(0, 2) == "\xFE\xFF")
		text = ref_utf16(input.substr(2), input[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE");
	else
		text = input, marked = false;
	if (marked && text.substr(0, 3) == "\xEF\xBB\xBF")
		text.erase(0, 3);
	static const std::regex lone_crs("\r+(?!\r|\n)");
	std::string out;
	std::sregex_iterator it(text.begin(), text.end(), lone_crs), end;
	std::size_t at = 0;
	for (; it != end; ++it) {
		out.append(text, at, static_cast<std::size_t>(it->position()) - at);
		out.append(static_cast<std::size_t>(it->length()), '\n');
		at = static_cast<std::size_t>(it->position() + it->length());
	}
	out.append(text, at);
	return out;
}

// Decoded text read in the one layout given, every choice made.
ref_reading ref_read_text(std::string_view text, const tavro::text_layout &layout, const tavro::guesses &guessed)
{
	ref_reading r;
	std::vector<std::string_view> lines = split(text, '\n');
	bool first = true;
	std::size_t empty = 0;
	ref_table table{layout, guessed, layout.separator(), true, layout.column};
	table.by_blanks = layout.delimiter == ' ';
	for (std::size_t n = 0; n < lines.size(); n++) {
		std::optional<ref_error> e = layout.is_table() ? table.line(lines[n], n + 1, r.bits)
		                                               : ref_list_line(lines[n], n + 1, layout, guessed, first, empty, r.bits);
		if (e) {
			r.error = e;
			r.bits.clear();
			return r;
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

void check_one_way(std::string_view input, const tavro::text_layout &layout, const tavro::guesses &guessed)
{
	const std::string text = tavro::decoded_text(input);
	if (text != ref_decode(input))
		disagree(input, "decoded text differs");
	tavro::reading got = tavro::read_one_way(text, layout, guessed);
	ref_reading want = ref_read_text(text, layout, guessed);
	if (!got != want.error.has_value())
		disagree(input, !got ? "reader refused: " + tavro::describe(got.error(), "input")
		                          : "reference refused at line " + std::to_string(want.error->line) + ", field " +
		                                std::to_string(want.error->field) + ", fault " +
		                                std::to_string(static_cast<int>(want.error->fault)) + ", text \"" +
		                                want.error->text + "\"");
	if (!got) {
		const tavro::read_error &g = got.error();
		const ref_error &w = *want.error;
		if (g.fault != w.fault || g.line != w.line || g.field != w.field || g.text != w.text)
			disagree(input, "reader: " + tavro::describe(g, "input") + " (fault " + std::to_string(static_cast<int>(g.fault)) +
			                    "); reference: line " + std::to_string(w.line) + ", field " + std::to_string(w.field) +
			                    ", fault " + std::to_string(static_cast<int>(w.fault)) + ", text \"" + w.text + "\"");
		return;
	}
	if (got->size() != want.bits.size())
		disagree(input, std::to_string(got->size()) + " outcomes, reference " + std::to_string(want.bits.size()));
	for (std::size_t i = 0; i < want.bits.size(); i++)
		if (std::bit_cast<std::uint32_t>((*got)[i]) != want.bits[i])
			disagree(input, "outcome " + std::to_string(i) + ": expected " + hex32(want.bits[i]) + ", got " +
			                    hex32(std::bit_cast<std::uint32_t>((*got)[i])));
}

// The file settled as a whole: read or refused, never both; what it reads
// is what one of its readings reads.
void check_settled(std::string_view input, const tavro::text_layout &layout)
{
	tavro::reading got = tavro::read_text(input, layout);
	if (!got) {
		(void)tavro::describe(got.error(), "input");
		return;
	}
	// The outcomes are one of the readings' the user's options allow: the
	// list, or with the user's delimiter and decimal mark a table cut so.
	const std::string text = tavro::decoded_text(input);
	for (bool comma : {false, true}) {
		if (layout.decimal_comma && !comma)
			continue;
		for (char sep : {',', ';', '\t', ' '}) {
			if ((layout.delimiter && sep != layout.delimiter) || (comma && sep == ','))
				continue;
			tavro::text_layout one = layout;
			one.decimal_comma = comma;
			one.delimiter = layout.is_table() || layout.list ? sep : layout.delimiter ? layout.delimiter : comma ? ';' : ',';
			const tavro::guesses guessed{!layout.delimiter, !layout.decimal_comma, false};
			ref_reading want = ref_read_text(text, one, guessed);
			if (!want.error && want.bits.size() == got->size() &&
			    std::equal(want.bits.begin(), want.bits.end(), got->begin(),
			               [](std::uint32_t b, float x) { return b == std::bit_cast<std::uint32_t>(x); }))
				return;
		}
	}
	disagree(input, "settled: " + std::to_string(got->size()) + " outcomes that no reading the options allow gives");
}

void check_f32(std::string_view input)
{
	tavro::reading got = tavro::read_f32(input);
	if (input.size() % 4) {
		if (got || got.error().fault != tavro::read_fault::partial_value || got.error().size != input.size())
			disagree(input, "binary32: a partial value not refused");
		return;
	}
	if (!got || got->size() != input.size() / 4)
		disagree(input, "binary32: whole values not read");
	for (std::size_t i = 0; i < got->size(); i++) {
		std::uint32_t bits;
		std::memcpy(&bits, input.data() + 4 * i, 4); // x86: little-endian
		if (std::bit_cast<std::uint32_t>((*got)[i]) != bits)
			disagree(input, "binary32 outcome " + std::to_string(i) + ": expected " + hex32(bits));
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	// libFuzzer's buffer is exactly `size` bytes: a read past it is a report.
	const std::string_view input(reinterpret_cast<const char *>(data), size);
	// One reading, every choice made, chosen by the input's first byte: the
	// lists, --list, tables cut at each separator, headers.
	struct way {
		tavro::text_layout layout;
		tavro::guesses guessed;
	};
	static const way ways[] = {
		{{.delimiter = ','}, {}},
		{{.delimiter = ';', .decimal_comma = true}, {.decimal_comma = true}},
		{{.delimiter = ',', .list = true}, {}},
		{{.delimiter = ';', .decimal_comma = true, .list = true}, {.decimal_comma = true}},
		{{.column = 2, .delimiter = ','}, {.delimiter = true, .column = true}},
		{{.column = 2, .delimiter = ' '}, {.delimiter = true}},
		{{.column = 1, .delimiter = '\t', .decimal_comma = true}, {}},
		{{.header = true, .column_name = "b", .delimiter = ';'}, {.delimiter = true}},
		{{.header = true, .delimiter = ','}, {}},
		{{.header = true, .column = 2, .delimiter = ' ', .decimal_comma = true}, {.delimiter = true, .decimal_comma = true}},
		{{.column = 2, .delimiter = ';', .decimal_comma = true}, {.decimal_comma = true, .column = true}},
		{{.header = true, .column = 2, .delimiter = '\t'}, {.column = true}},
	};
	check_one_way(input, ways[0].layout, ways[0].guessed);
	if (size > 0)
		check_one_way(input, ways[data[0] % std::size(ways)].layout, ways[data[0] % std::size(ways)].guessed);
	// And settled as a whole, in the default layout and one the user may give.
	static const tavro::text_layout layouts[] = {
		{.decimal_comma = true},
		{.column = 2},
		{.header = true, .column_name = "b"},
		{.header = true, .delimiter = ';'},
		{.list = true},
		{.header = true},
	};
	check_settled(input, {});
	if (size > 1)
		check_settled(input, layouts[data[1] % std::size(layouts)]);
	check_f32(input);
	return 0;
}
