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

// A field's number: with the decimal comma, no '.' and each ',' a point.
std::optional<std::uint32_t> ref_value(std::string_view word, bool decimal_comma)
{
	std::string text(word);
	if (decimal_comma) {
		if (text.find('.') != std::string::npos)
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

struct layout_case {
	tavro::text_layout layout;
	const char *name;
};

ref_error make_error(tavro::read_fault fault, std::size_t line, std::size_t field, std::string text = "")
{
	return ref_error{fault, line, field, std::move(text)};
}

// A list: the line's quotes found first (one opens where a field can start,
// at the line's start or after a blank or the delimiter), then its comment
// (a '#' where a field can start, unless an error cell stands there), then
// its cells at the delimiters and the words of each cell at the blanks.
std::optional<ref_error> ref_list_line(std::string_view line, std::size_t n, const tavro::text_layout &layout,
                                       bool &first, std::size_t &empty, std::vector<std::uint32_t> &bits)
{
	const char sep = layout.separator();
	auto is_blank = [&](char c) { return blank(c) && c != sep; };
	if (layout.delimiter && std::all_of(line.begin(), line.end(), is_blank)) {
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
			if (!ref_error_cell(line.substr(i, end - i))) {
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
			return !f.unclosed && !ref_error_cell(f.contents) && !ref_value(f.contents, layout.decimal_comma) &&
			       ref_text_like(f.contents);
		};
		if (!fields.empty() && names(fields[0]))
			return make_error(tavro::read_fault::header_line, n, 1, ref_trim_end(line, sep));
		// ",outcome": a header whose first name is empty.
		if (fields.empty() && problem && problem->fault == tavro::read_fault::leading_comma && cells.size() > 1 &&
		    !cells[1].empty()) {
			const word &wd = cells[1][0];
			if (names(ref_unquote(line.substr(wd.begin, wd.end - wd.begin), wd.unclosed)))
				return make_error(tavro::read_fault::header_line, n, 1, ref_trim_end(line, sep));
		}
	}
	if (problem)
		return problem;
	if (columns)
		return make_error(tavro::read_fault::columns, n, 0, ref_trim_end(line, sep));
	for (std::size_t k = 0; k < fields.size(); k++) {
		if (ref_error_cell(fields[k].contents))
			return make_error(tavro::read_fault::error_cell, n, k + 1, fields[k].raw);
		std::optional<std::uint32_t> x = ref_value(fields[k].contents, layout.decimal_comma);
		if (!x)
			return make_error(tavro::read_fault::not_a_number, n, k + 1, fields[k].raw);
		bits.push_back(*x);
	}
	return std::nullopt;
}

// A table: cells at the delimiters outside quotes (a quote opens only as a
// cell's first non-blank); a comment at a cell's start, or after a blank in
// an unquoted cell, ends the line unless an error cell stands there.
struct ref_table {
	const tavro::text_layout &layout;
	char sep;
	bool first = true;
	std::size_t column;
	std::size_t empty = 0;   // the first line of blanks only since the header or a row
	bool by_blanks = false;  // cut at blanks: no line has a delimiter outside quotes
	std::size_t names = 0;   // the header's cells

	bool is_blank(char c) const { return blank(c) && c != sep; }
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
			if (!cell.empty() && cell[0] == '#' && !ref_error_cell(cell))
				break;
			ref_field f = ref_unquote(cell, false);
			const bool clean = quoted && f.contents != f.raw; // in quotes, and nothing after them
			if (!clean)
				for (std::size_t k = 1; k < cell.size(); k++)
					if (cell[k] == '#' && is_blank(cell[k - 1]) && !ref_error_cell(trim(cell.substr(k)))) {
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
			if (wd[0] == '#' && !ref_error_cell(wd))
				return std::nullopt;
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
			empty = empty ? empty : n;
			return std::nullopt;
		}
		std::vector<ref_field> cells;
		if (std::optional<ref_error> e = by_blanks ? at_blanks(text, n, cells) : at_delimiters(text, n, cells))
			return e;
		if (cells.empty())
			return std::nullopt;
		if (!layout.delimiter && sep == ',')
			for (const ref_field &c : cells)
				if (c.raw == c.contents && c.raw.find(';') != std::string::npos)
					return make_error(tavro::read_fault::other_delimiter, n, 0, ref_trim_end(text, sep));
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
			return std::nullopt;
		}
		const std::size_t col = column ? column : 1;
		if (empty)
			return make_error(tavro::read_fault::empty_line, empty, col);
		if (!layout.column && layout.column_name.empty())
			for (std::size_t k = 1; k < cells.size(); k++)
				if (!cells[k].raw.empty())
					return make_error(tavro::read_fault::columns, n, 0, ref_trim_end(text, sep));
		if (layout.header && by_blanks && cells.size() > names)
			return make_error(tavro::read_fault::unnamed_columns, n, names, ref_trim_end(text, sep));
		if (cells.size() < col)
			return make_error(tavro::read_fault::missing_column, n, col, ref_trim_end(text, sep));
		const ref_field &f = cells[col - 1];
		if (f.raw.empty())
			return make_error(tavro::read_fault::empty_cell, n, col);
		if (ref_error_cell(f.contents))
			return make_error(tavro::read_fault::error_cell, n, col, f.raw);
		std::optional<std::uint32_t> x = ref_value(f.contents, layout.decimal_comma);
		if (!x) {
			if (first_line && ref_text_like(f.contents))
				return make_error(tavro::read_fault::header_line, n, col, ref_trim_end(text, sep));
			return make_error(tavro::read_fault::not_a_number, n, col, f.raw);
		}
		bits.push_back(*x);
		return std::nullopt;
	}
};

ref_reading ref_read_text(std::string_view input, const tavro::text_layout &layout)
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
	bool first = true;
	std::size_t empty = 0;
	ref_table table{layout, layout.separator(), true, layout.column};
	// Cut at blanks when no line, cut at the delimiters, gives two cells (or
	// one before a quote left open).
	if (layout.is_table() && !layout.delimiter && (layout.column || !layout.column_name.empty())) {
		table.by_blanks = true;
		for (std::size_t n = 0; n < lines.size() && table.by_blanks; n++) {
			std::vector<ref_field> cells;
			const bool open = table.at_delimiters(lines[n], n + 1, cells).has_value();
			table.by_blanks = cells.size() < (open ? 1 : 2);
		}
	}
	for (std::size_t n = 0; n < lines.size(); n++) {
		std::optional<ref_error> e = layout.is_table() ? table.line(lines[n], n + 1, r.bits)
		                                               : ref_list_line(lines[n], n + 1, layout, first, empty, r.bits);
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

void check_text(std::string_view input, const tavro::text_layout &layout)
{
	tavro::reading got = tavro::read_text(input, layout);
	ref_reading want = ref_read_text(input, layout);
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
	check_text(input, {});
	// And one of the other layouts, chosen by the input's first byte.
	static const tavro::text_layout layouts[] = {
		{.decimal_comma = true},
		{.column = 2},
		{.header = true, .column_name = "b"},
		{.header = true, .delimiter = ';'},
		{.column = 1, .delimiter = '\t', .decimal_comma = true},
		{.header = true, .column = 2, .delimiter = ','},
		{.delimiter = ','},
		{.header = true},
		{.header = true, .column = 2},
	};
	if (size > 0)
		check_text(input, layouts[data[0] % std::size(layouts)]);
	check_f32(input);
	return 0;
}
