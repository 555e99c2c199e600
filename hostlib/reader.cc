#include "hostlib/reader.h"

#include <algorithm>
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
	if (s.size() > 2 && s[0] == '0' && lower(s[1]) == 'x') {
		base = 16;
		s.remove_prefix(2);
	} else if (s[0] == '0') {
		base = 8;
	}
	std::uint64_t n = 0;
	auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n, base);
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
		for (std::size_t j = mark + 1; j < s.size(); j++)
			if (s[j] >= '0' && s[j] <= '9' && exponent < 1000000000)
				exponent = exponent * 10 + (s[j] - '0');
		if (negative)
			exponent = -exponent;
	}
	return (hex ? 4 * lead : lead) + exponent >= 0;
}

std::optional<float> convert(std::string_view s, std::chars_format format)
{
	float value = 0;
	const char *end = s.data() + s.size();
	auto [ptr, ec] = std::from_chars(s.data(), end, value, format);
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
	return convert(s, std::chars_format::general);
}

// Microsoft's older C runtimes: 1.#INF, 1.#QNAN, 1.#IND, 1.#SNAN, zeros
// after them, then an exponent of zeros; the float with the least payload
// that such a runtime prints that way.
std::optional<float> parse_msvc(std::string_view s, bool negative)
{
	if (!s.starts_with("1.#"))
		return std::nullopt;
	s.remove_prefix(3);
	struct spelling {
		std::string_view name;
		std::uint32_t positive, negative;
	};
	constexpr spelling spellings[] = {
		{"inf", 0x7F800000u, 0xFF800000u},
		{"qnan", 0x7FC00000u, 0xFFC00001u}, // 0xFFC00000 prints as -1.#IND
		{"ind", 0x7FC00000u, 0xFFC00000u},  // the indefinite: x86's default NaN
		{"snan", 0x7F800001u, 0xFF800001u},
	};
	for (const spelling &sp : spellings) {
		if (!starts_with_nocase(s, sp.name))
			continue;
		std::string_view rest = s.substr(sp.name.size());
		while (!rest.empty() && rest[0] == '0')
			rest.remove_prefix(1);
		if (!rest.empty() && lower(rest[0]) == 'e') {
			rest.remove_prefix(1);
			if (!rest.empty() && (rest[0] == '+' || rest[0] == '-'))
				rest.remove_prefix(1);
			if (rest.empty() || rest[0] != '0')
				return std::nullopt;
			while (!rest.empty() && rest[0] == '0')
				rest.remove_prefix(1);
		}
		if (!rest.empty())
			return std::nullopt;
		return std::bit_cast<float>(negative ? sp.negative : sp.positive);
	}
	return std::nullopt;
}

// A spreadsheet's error cell, as Excel and LibreOffice write them.
bool is_error_cell(std::string_view s)
{
	constexpr std::string_view cells[] = {"#n/a", "#div/0!", "#value!", "#ref!", "#name?", "#num!", "#null!"};
	for (std::string_view cell : cells)
		if (s.size() == cell.size() && starts_with_nocase(s, cell))
			return true;
	return false;
}

// Where a comment could start: an error cell, maybe with commas or
// semicolons after it ("#N/A," of a list read at semicolons), is none.
bool starts_error_cell(std::string_view s)
{
	while (!s.empty() && (s.back() == ',' || s.back() == ';'))
		s.remove_suffix(1);
	return is_error_cell(s);
}

// A field's number; with the decimal comma its comma is the decimal mark,
// and a '.' (a thousands separator there) is no number.
std::optional<float> parse_field(std::string_view s, bool decimal_comma)
{
	if (!decimal_comma)
		return parse_number(s);
	if (s.find('.') != std::string_view::npos)
		return std::nullopt;
	// No program writes ",5" or "5," for a half: a comma there belongs to
	// the comma-separated reading.
	std::string_view digits = s.substr(!s.empty() && (s[0] == '+' || s[0] == '-'));
	if (digits.starts_with(',') || digits.ends_with(','))
		return std::nullopt;
	std::string point(s);
	for (char &c : point)
		if (c == ',')
			c = '.';
	return parse_number(point);
}

// Text, where a number could stand: a letter (any non-ASCII byte too) or
// an underscore first, or a quote before one ("Versuch";"Ergebnis").
bool looks_like_text(std::string_view s)
{
	if (!s.empty() && s[0] == '"')
		s.remove_prefix(1);
	if (s.empty())
		return false;
	const auto c = static_cast<unsigned char>(s[0]);
	return (lower(static_cast<char>(c)) >= 'a' && lower(static_cast<char>(c)) <= 'z') || c == '_' || c >= 0x80;
}

// A word a spreadsheet, R or pandas writes for a missing value, or for a
// truth value: never a number, never a column's name.
bool is_missing_word(std::string_view s)
{
	constexpr std::string_view words[] = {"na", "n/a", "null", "#n/a"};
	for (std::string_view w : words)
		if (s.size() == w.size() && starts_with_nocase(s, w))
			return true;
	return false;
}

bool is_truth_word(std::string_view s)
{
	return (s.size() == 4 && starts_with_nocase(s, "true")) || (s.size() == 5 && starts_with_nocase(s, "false"));
}

// A group mark at s[i]: ',', '.', '\'', a blank, or U+00A0 or U+202F in
// UTF-8; its length, or 0.
std::size_t group_mark(std::string_view s, std::size_t i)
{
	if (s[i] == ',' || s[i] == '.' || s[i] == '\'' || s[i] == ' ')
		return 1;
	if (s.substr(i).starts_with("\xC2\xA0"))
		return 2;
	if (s.substr(i).starts_with("\xE2\x80\xAF"))
		return 3;
	return 0;
}

constexpr bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}

// A number written with a thousands separator: a sign, one to three
// digits, then groups of three after one and the same mark, then maybe a
// decimal mark (another one) and digits: 1,234.50, 1.234,5, 1 234,5.
bool is_grouped(std::string_view s)
{
	std::size_t i = 0;
	if (i < s.size() && (s[i] == '+' || s[i] == '-'))
		i++;
	std::size_t lead = 0;
	while (i < s.size() && is_digit(s[i]) && lead < 4)
		i++, lead++;
	if (lead == 0 || lead > 3 || i == s.size() || s[i - lead] == '0')
		return false;
	const std::size_t mark = group_mark(s, i);
	if (!mark)
		return false;
	const std::string_view group = s.substr(i, mark);
	std::size_t groups = 0;
	while (s.substr(i).starts_with(group) && i + mark + 3 <= s.size() && is_digit(s[i + mark]) &&
	       is_digit(s[i + mark + 1]) && is_digit(s[i + mark + 2]) &&
	       (i + mark + 3 == s.size() || !is_digit(s[i + mark + 3]))) {
		i += mark + 3;
		groups++;
	}
	if (!groups)
		return false;
	if (i == s.size())
		return true;
	if ((s[i] != '.' && s[i] != ',') || group == s.substr(i, 1))
		return false;
	for (i++; i < s.size(); i++)
		if (!is_digit(s[i]))
			return false;
	return true;
}

// One field: as it stands in the line, and what it holds (a quoted field's
// contents, "" read as one quote).
struct field {
	std::string_view raw;
	std::string contents;
	bool closed = true;  // a quoted field's closing quote is on the line
	bool quoted = false; // in quotes, and nothing after them: contents is what they hold
};

// The field that starts at text[i] (no blank there): a quoted one to its
// closing quote and on to the next stop, else to the next stop.
template <typename Stop>
field cut_field(std::string_view text, std::size_t &i, Stop stop)
{
	const std::size_t start = i;
	field f;
	if (text[i] == '"') {
		f.closed = false;
		for (i++; i < text.size(); i++) {
			if (text[i] != '"') {
				f.contents += text[i];
			} else if (i + 1 < text.size() && text[i + 1] == '"') {
				f.contents += '"';
				i++;
			} else {
				f.closed = true;
				i++;
				break;
			}
		}
		const std::size_t closed_at = i;
		while (i < text.size() && !stop(text[i]))
			i++;
		std::size_t after = closed_at; // blanks may follow the closing quote
		while (after < i && is_blank(text[after]))
			after++;
		f.quoted = f.closed && after == i;
		if (!f.quoted) // text after the closing quote: the field is no quoted number
			f.contents = std::string(text.substr(start, i - start));
	} else {
		while (i < text.size() && !stop(text[i]))
			i++;
		f.contents = std::string(text.substr(start, i - start));
	}
	f.raw = text.substr(start, i - start);
	return f;
}

// The line as the messages show it: without its line end and trailing blanks.
std::string as_it_stands(std::string_view line)
{
	while (!line.empty() && is_blank(line.back()))
		line.remove_suffix(1);
	return std::string(line);
}

struct line_reader {
	const text_layout &layout;
	const char separator;
	bool first = true;          // no line with anything on it met yet
	std::size_t column = 0;     // table: the column read, from 1, once known
	std::size_t empty_line = 0; // the first line of blanks only since the last row or the header
	bool at_blanks = false;     // table: cells cut at blanks, not at the delimiter
	std::size_t names = 0;      // table cut at blanks: the cells of the header
	bool free_delimiter = true; // the delimiter is the reader's guess, not the user's
	bool even = false;          // table: every row has as many cells as the first
	bool free_mark = false;     // the decimal comma is the reader's guess, not the user's
	std::size_t width = 0;      // even: the first row's cells
	std::vector<std::size_t> counts; // list: the numbers on each line that holds any
	std::vector<float> &outcomes;

	line_reader(const text_layout &l, std::vector<float> &out)
		: layout(l), separator(l.separator()), column(l.column), at_blanks(l.delimiter == ' '), outcomes(out)
	{
	}

	// Why a field is no number: an error cell, a missing-value or truth
	// word, a grouped number, or text.
	read_error bad_cell(const field &f, std::size_t line, std::size_t number) const
	{
		if (is_error_cell(f.contents))
			return fault(read_fault::error_cell, line, number, std::string(f.raw));
		if (is_missing_word(f.contents))
			return fault(read_fault::missing_value, line, number, std::string(f.raw));
		if (is_truth_word(f.contents))
			return fault(read_fault::truth_value, line, number, std::string(f.raw));
		if (is_grouped(f.contents))
			return fault(read_fault::grouped, line, number, std::string(f.raw));
		return fault(read_fault::not_a_number, line, number, std::string(f.raw));
	}

	// An unquoted cell with a digit, another separator (a tab, a blank, ';'
	// or a ',' that is no decimal comma), maybe blanks, and a digit: "1\t0".
	bool cuts_a_number(std::string_view raw) const
	{
		for (std::size_t i = 0; i < raw.size(); i++) {
			const char c = raw[i];
			if (c == separator || !(c == '\t' || c == ' ' || c == ';' || (c == ',' && !layout.decimal_comma)))
				continue;
			std::size_t before = i, after = i + 1;
			while (before > 0 && raw[before - 1] == ' ')
				before--;
			while (after < raw.size() && raw[after] == ' ')
				after++;
			if (before > 0 && is_digit(raw[before - 1]) && after < raw.size() && is_digit(raw[after]))
				return true;
		}
		return false;
	}

	// A number read with the decimal comma the user did not ask for, that
	// a US program writes for a thousand and more (1,234): either.
	bool doubtful(const field &f) const { return free_mark && layout.decimal_comma && is_grouped(f.contents); }

	// Text a header's name could be: not a number, no error cell, no
	// missing-value or truth word.
	bool names_a_column(const field &f) const
	{
		return f.closed && !is_error_cell(f.contents) && !is_missing_word(f.contents) && !is_truth_word(f.contents) &&
		       !parse_field(f.contents, layout.decimal_comma) && looks_like_text(f.contents);
	}

	read_error fault(read_fault f, std::size_t line, std::size_t field_number = 0, std::string text = {}) const
	{
		read_error e{f, line, field_number, std::move(text)};
		e.separator = separator;
		e.table = layout.is_table();
		return e;
	}

	// A blank here, or (a tab as the delimiter) not.
	bool blank(char c) const { return is_blank(c) && (c != separator || at_blanks); }

	std::string_view trimmed(std::string_view s) const
	{
		while (!s.empty() && blank(s.back()))
			s.remove_suffix(1);
		return s;
	}

	bool only_blanks(std::string_view text) const
	{
		for (char c : text)
			if (!blank(c))
				return false;
		return true;
	}

	// A line of blanks only, in a table (or with a delimiter given), is
	// an empty cell once a row follows it: noted here, refused at that row.
	bool note_empty(std::string_view text, std::size_t line)
	{
		if (layout.list || !only_blanks(text))
			return false;
		if (!empty_line && !first) // before the first row it is no cell
			empty_line = line;
		return true;
	}

	// Whether text at i, after blanks, is a field of text (no number, no
	// error cell): a header's name after its first, empty, one.
	bool names_after(std::string_view text, std::size_t i) const
	{
		while (i < text.size() && blank(text[i]))
			i++;
		if (i == text.size() || text[i] == separator || text[i] == '#')
			return false;
		const field f = cut_field(text, i, [&](char c) { return blank(c) || c == separator; });
		return names_a_column(f);
	}

	std::optional<read_error> list_line(std::string_view text, std::size_t line);
	std::optional<read_error> table_line(std::string_view text, std::size_t line);
	std::optional<read_error> cells_at_delimiter(std::string_view text, std::size_t line, std::vector<field> &cells);
	std::optional<read_error> cells_at_blanks(std::string_view text, std::size_t line, std::vector<field> &cells);
	std::optional<read_error> header_line(const std::vector<field> &cells, std::string_view text, std::size_t line);
};

// A list: one number a line; a second one, after blanks, a tab or a
// delimiter, makes the line a table row.
std::optional<read_error> line_reader::list_line(std::string_view text, std::size_t line)
{
	if (note_empty(text, line))
		return std::nullopt;
	std::vector<field> fields;
	std::optional<read_error> problem;
	bool columns = false;   // more than one field
	bool pending = false;   // a delimiter since the last field
	std::size_t comment_at = text.size();
	std::size_t i = 0;
	while (i < text.size()) {
		if (blank(text[i])) {
			i++;
			continue;
		}
		if (text[i] == separator) {
			if (fields.empty()) {
				problem = fault(read_fault::leading_comma, line, 1);
				if (first && !layout.list && names_after(text, i + 1)) // pandas' index column has no name: ",outcome"
					problem = fault(read_fault::header_line, line, 1, as_it_stands(text));
				break;
			}
			if (pending) {
				problem = fault(read_fault::empty_field, line, fields.size() + 1);
				break;
			}
			pending = true;
			i++;
			continue;
		}
		if (text[i] == '#') {
			std::size_t end = i;
			while (end < text.size() && !blank(text[end]) && text[end] != separator)
				end++;
			if (!starts_error_cell(text.substr(i, end - i))) {
				comment_at = i;
				break; // a comment
			}
		}
		if (!fields.empty())
			columns = true;
		field f = cut_field(text, i, [&](char c) { return blank(c) || c == separator; });
		if (!f.closed) {
			fields.push_back(std::move(f));
			problem = fault(read_fault::unclosed_quote, line, fields.size(), std::string(fields.back().raw));
			break;
		}
		fields.push_back(std::move(f));
		pending = false;
	}
	if (fields.empty() && !problem)
		return std::nullopt; // blanks and a comment only
	if (empty_line)
		return fault(read_fault::empty_line, empty_line, 1);
	if (first) {
		first = false;
		if (!layout.list && !fields.empty() && names_a_column(fields[0]))
			return fault(read_fault::header_line, line, 1, as_it_stands(text));
	}
	if (problem)
		return problem;
	if (columns && !layout.list)
		return fault(read_fault::columns, line, 0, as_it_stands(text));
	// Every number: one written with a thousands separator (1,234.50) is
	// no two.
	if (layout.list && !layout.decimal_comma)
		for (std::size_t i = 0, end = 0; i < comment_at; i = end) {
			while (i < comment_at && blank(text[i]))
				i++;
			for (end = i; end < comment_at && !blank(text[end]);)
				end++;
			if (end > i && is_grouped(text.substr(i, end - i)))
				return fault(read_fault::grouped, line, 0, std::string(text.substr(i, end - i)));
		}
	for (std::size_t k = 0; k < fields.size(); k++) {
		const field &f = fields[k];
		std::optional<float> x = parse_field(f.contents, layout.decimal_comma);
		if (!x || is_error_cell(f.contents))
			return bad_cell(f, line, k + 1);
		if (doubtful(f))
			return fault(read_fault::grouped, line, k + 1, std::string(f.raw));
		outcomes.push_back(*x);
	}
	counts.push_back(fields.size());
	return std::nullopt;
}

// The header: the column named, found; or, with none chosen, one column.
std::optional<read_error> line_reader::header_line(const std::vector<field> &cells, std::string_view text,
                                                   std::size_t line)
{
	if (!layout.column_name.empty()) {
		std::size_t found = 0;
		std::string names;
		for (std::size_t k = 0; k < cells.size(); k++) {
			names += (k ? ", \"" : "\"") + cells[k].contents + "\"";
			if (cells[k].contents == layout.column_name) {
				if (found) {
					read_error e = fault(read_fault::repeated_name, line);
					e.name = layout.column_name;
					return e;
				}
				found = k + 1;
			}
		}
		if (!found) {
			read_error e = fault(read_fault::unknown_name, line, 0, names);
			e.name = layout.column_name;
			e.row = as_it_stands(text);
			e.size = cells.size();
			return e;
		}
		column = found;
	} else if (column == 0) {
		for (std::size_t k = 1; k < cells.size(); k++)
			if (!cells[k].contents.empty())
				return fault(read_fault::header_columns, line, 0, as_it_stands(text));
		column = 1;
	}
	if (column <= cells.size()) {
		const field &name = cells[column - 1];
		if (is_error_cell(name.contents) || is_missing_word(name.contents) || is_truth_word(name.contents))
			return fault(read_fault::not_a_name, line, column, std::string(name.raw));
	}
	return std::nullopt;
}

// A line's cells cut at the delimiter alone, blanks around each dropped;
// none when it holds only blanks and a comment.
std::optional<read_error> line_reader::cells_at_delimiter(std::string_view text, std::size_t line,
                                                          std::vector<field> &cells)
{
	std::size_t i = 0;
	for (;;) {
		while (i < text.size() && blank(text[i]))
			i++;
		if (i < text.size() && text[i] == '#') {
			std::size_t end = i;
			while (end < text.size() && text[end] != separator)
				end++;
			if (!starts_error_cell(trimmed(text.substr(i, end - i))))
				break; // a comment
		}
		field f;
		if (i < text.size() && text[i] != separator)
			f = cut_field(text, i, [&](char c) { return c == separator; });
		if (!f.closed)
			return fault(read_fault::unclosed_quote, line, cells.size() + 1, std::string(f.raw));
		bool comment = false; // a '#' after a blank in the cell starts one
		if (!f.quoted)
			for (std::size_t k = 1; k < f.raw.size() && !comment; k++)
				if (f.raw[k] == '#' && blank(f.raw[k - 1]) && !starts_error_cell(trimmed(f.raw.substr(k)))) {
					f.raw = f.raw.substr(0, k);
					comment = true;
				}
		while (!f.raw.empty() && blank(f.raw.back()))
			f.raw.remove_suffix(1);
		if (!f.quoted)
			f.contents = std::string(f.raw);
		cells.push_back(std::move(f));
		if (comment || i == text.size())
			break;
		i++; // the delimiter
		if (i == text.size()) {
			cells.emplace_back();
			break;
		}
	}
	if (cells.size() == 1 && cells[0].raw.empty())
		cells.clear(); // blanks and a comment only
	return std::nullopt;
}

// A line's cells cut at runs of blanks, as numpy's savetxt and Octave's
// save -ascii write columns. A tab before the first cell, or two in one
// run, is an empty cell of a tab-separated file: refused, since cut at
// blanks it would be read as the next one.
std::optional<read_error> line_reader::cells_at_blanks(std::string_view text, std::size_t line,
                                                       std::vector<field> &cells)
{
	std::size_t i = 0;
	bool tab_runs = false, space_runs = false; // between cells
	for (;;) {
		std::size_t tabs = 0;
		for (; i < text.size() && blank(text[i]); i++)
			tabs += text[i] == '\t';
		if (i == text.size())
			return std::nullopt;
		if (text[i] == '#') {
			std::size_t end = i;
			while (end < text.size() && !blank(text[end]))
				end++;
			if (!starts_error_cell(text.substr(i, end - i)))
				return std::nullopt; // a comment
		}
		if (!cells.empty()) {
			(tabs ? tab_runs : space_runs) = true;
			// Tabs between some cells and spaces between others: a
			// tab-separated line whose cells hold spaces (1 234,5).
			if (tab_runs && space_runs)
				return fault(read_fault::cut_number, line, 0, as_it_stands(text));
		}
		if (tabs > (cells.empty() ? 0 : 1))
			return fault(read_fault::tab_gap, line, cells.size() + 1, as_it_stands(text));
		field f = cut_field(text, i, [&](char c) { return blank(c); });
		if (!f.closed)
			return fault(read_fault::unclosed_quote, line, cells.size() + 1, std::string(f.raw));
		cells.push_back(std::move(f));
	}
}

// A table: cells cut at the delimiter, or at blanks (holds_delimiter); the
// column's cell read.
std::optional<read_error> line_reader::table_line(std::string_view text, std::size_t line)
{
	if (note_empty(text, line))
		return std::nullopt;
	std::vector<field> cells;
	if (std::optional<read_error> e = at_blanks ? cells_at_blanks(text, line, cells) : cells_at_delimiter(text, line, cells))
		return e;
	if (cells.empty())
		return std::nullopt; // blanks and a comment only
	// A European line read at its commas ("1;0,5" as "1;0" and "5") unless
	// the comma was asked for.
	if (free_delimiter && separator == ',')
		for (const field &f : cells)
			if (!f.quoted && f.raw.find(';') != std::string_view::npos)
				return fault(read_fault::other_delimiter, line, 0, as_it_stands(text));
	// A cell holding a number cut by another separator ("1\t0" of "1\t0,5"
	// read at commas) belongs to another reading.
	if (!at_blanks)
		for (std::size_t k = 0; k < cells.size(); k++)
			if (!cells[k].quoted && cuts_a_number(cells[k].raw))
				return is_grouped(cells[k].raw) ? fault(read_fault::grouped, line, k + 1, std::string(cells[k].raw))
				                                : fault(read_fault::cut_number, line, 0, as_it_stands(text));
	const bool first_line = first;
	first = false;
	if (first_line && layout.header) {
		empty_line = 0; // lines before the header hold no cells
		names = cells.size();
		return header_line(cells, text, line);
	}
	const std::size_t col = column ? column : 1;
	if (empty_line)
		return fault(read_fault::empty_line, empty_line, col);
	if (!layout.column && layout.column_name.empty())
		for (std::size_t k = 1; k < cells.size(); k++)
			if (!cells[k].raw.empty())
				return fault(read_fault::columns, line, 0, as_it_stands(text));
	// A column the reader offers is one of a table whose rows are alike.
	if (even) {
		std::size_t n = cells.size();
		while (n > 1 && cells[n - 1].raw.empty())
			n--;
		if (!width)
			width = n;
		if (n != width) {
			read_error e = fault(read_fault::missing_column, line, width, as_it_stands(text));
			e.size = n;
			return e;
		}
	}
	// Nor one beside a quoted decimal comma ("0,5", pandas' decimal=','
	// at commas): the file's decimal mark is a comma, which no column cut
	// at commas reads; its index column is no outcome.
	if (even && separator == ',' && !layout.decimal_comma)
		for (std::size_t k = 0; k < cells.size(); k++)
			if (cells[k].quoted && cells[k].contents.find(',') != std::string::npos && parse_field(cells[k].contents, true))
				return fault(read_fault::not_a_number, line, k + 1, std::string(cells[k].raw));
	if (layout.header && at_blanks && cells.size() > names) {
		// More cells than names: a number grouped with blanks, maybe.
		for (std::size_t k = 0; k + 1 < cells.size(); k++)
			if (!cells[k].quoted && !cells[k + 1].quoted &&
			    is_grouped(std::string(cells[k].raw) + " " + std::string(cells[k + 1].raw)))
				return fault(read_fault::grouped, line, k + 1, std::string(cells[k].raw) + " " + std::string(cells[k + 1].raw));
		read_error e = fault(read_fault::unnamed_columns, line, names, as_it_stands(text));
		e.size = cells.size();
		return e;
	}
	if (cells.size() < col) {
		read_error e = fault(read_fault::missing_column, line, col, as_it_stands(text));
		e.size = cells.size();
		return e;
	}
	const field &f = cells[col - 1];
	if (f.raw.empty())
		return fault(read_fault::empty_cell, line, col);
	// A grouped number cut at the separator: 1,234.50 read at commas, or
	// 1 234,50 at blanks; not in a row of as many cells as the header
	// names, at commas (R's write.csv of 1.125 and 2: "1.125,2" is two cells).
	const bool as_named = separator == ',' && layout.header && names > 1 && cells.size() == names;
	if (!f.quoted && !as_named && (separator == ',' || at_blanks) && col < cells.size() && !cells[col].quoted) {
		std::string joined(f.raw);
		const std::string_view mark = at_blanks ? " " : ",";
		for (std::size_t k = col; k < cells.size() && !cells[k].quoted; k++) {
			joined.append(mark).append(cells[k].raw);
			if (is_grouped(joined))
				return fault(read_fault::grouped, line, col, joined);
		}
	}
	std::optional<float> x = parse_field(f.contents, layout.decimal_comma);
	if (!x || is_error_cell(f.contents)) {
		if (first_line && names_a_column(f))
			return fault(read_fault::header_line, line, col, as_it_stands(text));
		return bad_cell(f, line, col);
	}
	if (doubtful(f))
		return fault(read_fault::grouped, line, col, std::string(f.raw));
	outcomes.push_back(*x);
	return std::nullopt;
}

// The file read one way: every choice of the layout made (a delimiter of
// ' ' cuts at runs of blanks).
reading read_lines(std::string_view bytes, const text_layout &layout, bool free_delimiter, bool even = false,
                   bool free_mark = false, std::vector<std::size_t> *counts = nullptr)
{
	std::vector<float> outcomes;
	line_reader reader(layout, outcomes);
	reader.free_delimiter = free_delimiter;
	reader.free_mark = free_mark;
	reader.even = even;
	std::size_t line = 1;
	for (std::size_t pos = 0;; line++) {
		std::size_t end = bytes.find('\n', pos);
		if (end == std::string_view::npos)
			end = bytes.size();
		const std::string_view text = bytes.substr(pos, end - pos);
		if (std::optional<read_error> e =
		        layout.is_table() ? reader.table_line(text, line) : reader.list_line(text, line))
			return failure{std::move(*e)};
		if (end == bytes.size())
			break;
		pos = end + 1;
	}
	if (counts)
		*counts = std::move(reader.counts);
	return outcomes;
}

// One way to read the file, and what it needs that the user did not give.
struct candidate {
	text_layout layout;
	bool needs_header = false, needs_column = false, needs_list = false;
	reading result{std::vector<float>{}};
	std::vector<std::size_t> counts{};
	// A decimal comma the reader would not guess (1,234), read when asked.
	bool needs_mark = false;

	bool needs_nothing() const { return !needs_header && !needs_column && !needs_list && !needs_mark; }
};

// The first line that holds anything but blanks, and its number (0: none).
std::pair<std::string_view, std::size_t> first_content(std::string_view text)
{
	for (std::size_t pos = 0, line = 1;; line++) {
		std::size_t end = text.find('\n', pos);
		if (end == std::string_view::npos)
			end = text.size();
		const std::string_view l = text.substr(pos, end - pos);
		for (char c : l)
			if (!is_blank(c))
				return {l, line};
		if (end == text.size())
			return {{}, 0};
		pos = end + 1;
	}
}

// Whether the first line could be a header: its first name is empty
// (pandas' index column) or starts as text does.
bool offers_header(std::string_view first)
{
	std::size_t i = 0;
	while (i < first.size() && is_blank(first[i]))
		i++;
	if (i < first.size() && (first[i] == ',' || first[i] == ';'))
		return true; // an empty first name: pandas' index column (",0", ",outcome")
	while (i < first.size() && (is_blank(first[i]) || first[i] == '"'))
		i++;
	std::size_t end = i;
	while (end < first.size() && !is_blank(first[end]) && first[end] != ',' && first[end] != ';' && first[end] != '"')
		end++;
	const std::string_view name = first.substr(i, end - i);
	return looks_like_text(name) && !is_missing_word(name) && !is_truth_word(name) && !is_error_cell(name) &&
	       !parse_number(name);
}

// Every reading the user's options leave, in the order their refusals are
// preferred: those that need nothing more first.
std::vector<candidate> candidates(const text_layout &given, std::string_view text)
{
	std::vector<candidate> out;
	std::vector<bool> marks;
	if (!given.decimal_comma)
		marks.push_back(false);
	if (given.delimiter != ',')
		marks.push_back(true);
	if (marks.empty()) // no reading fits both: the decimal comma's refusals
		marks.push_back(true);
	auto separators = [&](bool comma) {
		std::vector<char> seps;
		if (given.delimiter)
			seps.push_back(given.delimiter);
		else
			for (char c : comma ? std::string_view(";\t ") : std::string_view(",;\t "))
				seps.push_back(c);
		return seps;
	};
	auto add = [&](text_layout l, bool header, bool column, bool list) {
		out.push_back(candidate{std::move(l), header, column, list});
	};
	if (given.list) {
		for (bool comma : marks) {
			text_layout l = given;
			l.decimal_comma = comma;
			l.delimiter = given.delimiter ? given.delimiter : comma ? ';' : ',';
			add(l, false, false, false);
		}
		return out;
	}
	const std::string_view first = first_content(text).first;
	// The cells a line of the file may have, at most: its first line's.
	std::size_t widest = 1;
	for (char c : first)
		widest += c == ',' || c == ';' || c == '\t' || c == ' ';
	widest = std::min<std::size_t>(widest, 16);
	if (given.is_table()) {
		for (bool comma : marks)
			for (char sep : separators(comma)) {
				text_layout l = given;
				l.decimal_comma = comma;
				l.delimiter = sep;
				add(l, false, false, false);
			}
	} else {
		for (bool comma : marks) {
			text_layout l = given;
			l.decimal_comma = comma;
			l.delimiter = given.delimiter ? given.delimiter : comma ? ';' : ',';
			add(l, false, false, false);
		}
	}
	const bool column_given = given.column || !given.column_name.empty();
	const bool header_offered = !given.header && offers_header(first);
	for (int header = 0; header < 2; header++) {
		if (header ? !(given.header || header_offered) : given.header)
			continue;
		const bool needs_header = header && !given.header;
		for (std::size_t k = column_given ? 0 : needs_header ? 0 : 1; k <= (column_given ? 0 : widest); k++) {
			if (k == 0 && !needs_header)
				continue; // the user's own
			for (bool comma : marks)
				for (char sep : separators(comma)) {
					text_layout l = given;
					l.header = header;
					if (k)
						l.column = k;
					l.decimal_comma = comma;
					l.delimiter = k || column_given ? sep : given.delimiter ? given.delimiter : comma ? ';' : ',';
					add(l, needs_header, k != 0, false);
					if (!(k || column_given))
						break; // one column: the separator only ends a name
				}
		}
	}
	if (!given.is_table())
		for (bool comma : marks) {
			text_layout l = given;
			l.list = true;
			l.decimal_comma = comma;
			l.delimiter = given.delimiter ? given.delimiter : comma ? ';' : ',';
			add(l, false, false, true);
		}
	return out;
}

// An option that picks readings, and whether a reading fits it.
struct option {
	enum { header, column, list, decimal_comma, delimiter } kind;
	std::size_t column_number = 0;
	char delimiter_char = 0;

	bool fits(const candidate &c) const
	{
		switch (kind) {
		case header: return c.layout.header;
		case column: return c.layout.column == column_number;
		case list: return c.layout.list;
		case decimal_comma: return c.layout.decimal_comma;
		case delimiter: return c.layout.is_table() && c.layout.delimiter == delimiter_char;
		}
		return false;
	}

	std::string text(bool placeholder = false) const
	{
		switch (kind) {
		case header: return "--header";
		case column: return placeholder ? "--column N" : "--column " + std::to_string(column_number);
		case list: return "--list";
		case decimal_comma: return "--decimal-comma";
		case delimiter: return delimiter_char == '\t' ? "--delimiter '\\t'" : delimiter_char == ';' ? "--delimiter ';'" : "--delimiter ,";
		}
		return "";
	}
};

bool same_list(const std::vector<float> &a, const std::vector<float> &b)
{
	if (a.size() != b.size())
		return false;
	for (std::size_t i = 0; i < a.size(); i++)
		if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
			return false;
	return true;
}

// The options that pick reading c out of the others that read the file:
// what it needs, and then the decimal comma or the delimiter if they must
// be said too; nothing when no options pick it alone.
std::optional<std::vector<option>> picking(const candidate &c, const std::vector<const candidate *> &read,
                                           const text_layout &given)
{
	std::vector<option> needed;
	if (c.needs_header)
		needed.push_back({option::header});
	if (c.needs_column)
		needed.push_back({option::column, c.layout.column});
	if (c.needs_list)
		needed.push_back({option::list});
	if (c.needs_mark)
		needed.push_back({option::decimal_comma});
	std::vector<option> more;
	if (c.layout.decimal_comma && !given.decimal_comma && !c.needs_mark)
		more.push_back({option::decimal_comma});
	if (c.layout.is_table() && !given.delimiter && c.layout.delimiter != ' ')
		more.push_back({option::delimiter, 0, c.layout.delimiter});
	for (unsigned subset = 0; subset < (1u << more.size()); subset++) {
		std::vector<option> with = needed;
		for (std::size_t i = 0; i < more.size(); i++)
			if (subset >> i & 1)
				with.push_back(more[i]);
		bool alone = true;
		for (const candidate *other : read) {
			bool fits = true;
			for (const option &o : with)
				fits = fits && o.fits(*other);
			if (fits && !same_list(*other->result, *c.result))
				alone = false;
		}
		if (alone)
			return with;
	}
	return std::nullopt;
}

std::string joined(const std::vector<option> &options, bool placeholder = false)
{
	std::string s;
	for (const option &o : options)
		s += (s.empty() ? "" : " ") + o.text(placeholder && o.kind == option::column);
	return s;
}

// The first outcomes of a reading, as a message shows them.
std::string preview(const std::vector<float> &outcomes)
{
	std::string s;
	for (std::size_t i = 0; i < outcomes.size() && i < 3; i++) {
		char buf[64];
		auto [end, ec] = std::to_chars(buf, buf + sizeof buf, outcomes[i]);
		s.append(i ? ", " : "").append(buf, end);
	}
	if (outcomes.size() > 3)
		s += ", ...";
	return outcomes.empty() ? "no outcomes" : s;
}

// Whether the numbers are a list written across lines: one line of them,
// or lines of five but the last, which holds fewer (R's write).
bool across_lines(const std::vector<std::size_t> &counts)
{
	if (counts.size() == 1)
		return counts[0] > 1;
	if (counts.size() < 2 || counts.back() >= 5)
		return false;
	for (std::size_t i = 0; i + 1 < counts.size(); i++)
		if (counts[i] != 5)
			return false;
	return true;
}

// The refusal when the file reads more than one way, or only in ways that
// need options not given: which options pick which reading.
std::optional<read_error> refusal(const std::vector<const candidate *> &read, const text_layout &given,
                                  std::string_view text)
{
	const auto [first, first_line] = first_content(text);
	read_error e{read_fault::readings, first_line, 0, as_it_stands(first)};
	e.separator = given.separator();
	// The distinct lists, each with one of its readings: the one needing
	// the fewest options.
	std::vector<const candidate *> lists;
	for (const candidate *c : read) {
		auto same = std::find_if(lists.begin(), lists.end(),
		                         [&](const candidate *l) { return same_list(*l->result, *c->result); });
		auto weight = [](const candidate *x) { return x->needs_header + x->needs_column + x->needs_list; };
		if (same == lists.end())
			lists.push_back(c);
		else if (weight(c) < weight(*same))
			*same = c;
	}
	// A list across lines: only --list is offered; else a table: --list is
	// not (it would read every column).
	const candidate *as_list = nullptr;
	const bool ready = std::any_of(read.begin(), read.end(), [](const candidate *c) { return c->needs_nothing(); });
	for (const candidate *c : read)
		if (c->layout.list && !ready && across_lines(c->counts))
			as_list = c;
	// --list given, the commas read both ways: the decimal comma is the
	// option's; numbers with commas between them are no option's.
	if (given.list && !given.decimal_comma) {
		const candidate *marked = nullptr, *plain = nullptr;
		for (const candidate *l : lists)
			(l->layout.decimal_comma ? marked : plain) = l;
		if (marked && plain) {
			e.options = "reads more than one way: as " + preview(*marked->result) + " with --decimal-comma; or as " +
			            preview(*plain->result) + ", its commas between the numbers, which no option picks: write "
			                                       "blanks between them";
			return e;
		}
	}
	if (as_list) {
		e.fault = read_fault::columns;
		bool commas = false;
		for (const candidate *l : lists)
			commas = commas || (l->layout.list && l != as_list && !same_list(*l->result, *as_list->result));
		e.options = "holds more than one number: read every number in turn with --list";
		if (commas)
			e.options += " (and --decimal-comma when its commas are decimal commas, 0,5)";
		return e;
	}
	std::vector<std::pair<const candidate *, std::vector<option>>> picked;
	for (const candidate *l : lists)
		if (!l->layout.list)
			if (std::optional<std::vector<option>> p = picking(*l, read, given))
				picked.emplace_back(l, std::move(*p));
	// A reading that needs nothing is offered beside a list across lines
	// too ("0,5": one half, or 0 and 5 as a CSV row writes them).
	if (ready && !picked.empty())
		for (const candidate *l : lists)
			if (l->layout.list && !l->layout.decimal_comma && across_lines(l->counts) &&
			    std::none_of(picked.begin(), picked.end(),
			                 [&](const auto &p) { return same_list(*p.first->result, *l->result); }))
				picked.push_back({l, {option{option::list}}});
	// Only columns to choose, under the same other options: the columns'
	// message.
	auto base = [](std::vector<option> p) {
		std::erase_if(p, [](const option &o) { return o.kind == option::column; });
		return joined(p);
	};
	bool one_table = !picked.empty();
	for (const auto &[c, p] : picked)
		one_table = one_table && c->needs_column && base(p) == base(picked[0].second);
	if (one_table || picked.size() == 1) {
		const auto &[c, p] = picked[0];
		std::vector<option> rest;
		for (const option &o : p)
			if (o.kind != option::header && o.kind != option::column)
				rest.push_back(o);
		const std::string column = !c->needs_column ? ""
		                           : picked.size() > 1 ? "--column N"
		                                               : "--column " + std::to_string(c->layout.column);
		const std::string more = rest.empty() ? "" : " and " + joined(rest);
		if (c->needs_header) {
			e.fault = read_fault::header_line;
			e.field = 1;
			e.options = "looks like a header: use --header" +
			            (column.empty() ? more : ", with " + column + " to choose a column" + more);
		} else if (c->needs_column) {
			e.fault = read_fault::columns;
			e.options = "has more than one column: choose one with " + column + more;
		} else {
			e.options = "reads as " + preview(*c->result) + " with " + joined(rest);
		}
		if (picked.size() == 1 && !one_table && lists.size() > 1)
			e.fault = read_fault::readings;
		return e;
	}
	if (picked.empty())
		return std::nullopt; // only --list reads it, and it is no list across lines
	e.options = "reads more than one way:";
	for (std::size_t i = 0; i < picked.size(); i++)
		e.options += std::string(i ? (i + 1 == picked.size() ? "; or" : ";") : "") + " as " +
		             preview(*picked[i].first->result) + " with " + joined(picked[i].second);
	return e;
}

// Lines end at LF (CRs before it are blanks) or at a CR alone, as Excel
// for Mac's "CSV (Macintosh)" ends them; each such CR becomes an LF.
std::string with_line_feeds(std::string_view text, bool &cr_alone)
{
	std::string out(text);
	for (std::size_t i = 0; i < out.size();) {
		if (out[i] != '\r') {
			i++;
			continue;
		}
		std::size_t j = i;
		while (j < out.size() && out[j] == '\r')
			j++;
		if (j == out.size() || out[j] != '\n') {
			for (std::size_t k = i; k < j; k++)
				out[k] = '\n';
			cr_alone = true;
		}
		i = j;
	}
	return out;
}

// The refusal of a file no reading fits: at the furthest line any reading
// gets to; on a tie a thousands separator is named first, and a reading
// whose separator cuts the line wrongly says least. Without the offered
// --list, when it is not to be offered.
std::optional<read_error> fitting_none(const std::vector<candidate> &all, bool without_list)
{
	auto rank = [](const candidate &c) {
		const read_fault f = c.result.error().fault;
		const int says = f == read_fault::grouped ? 3 : f == read_fault::cut_number || f == read_fault::other_delimiter ? 0 : 1;
		return 4 * c.result.error().line + says;
	};
	const candidate *furthest = nullptr;
	for (const candidate &c : all)
		if (!c.result && !(without_list && c.needs_list) && (!furthest || rank(c) > rank(*furthest)))
			furthest = &c;
	// A thousands separator anywhere makes every reading doubtful: the
	// first one is named.
	for (const candidate &c : all)
		if (!c.result && c.result.error().fault == read_fault::grouped &&
		    (furthest->result.error().fault != read_fault::grouped || c.result.error().line < furthest->result.error().line))
			furthest = &c;
	if (!furthest)
		return std::nullopt;
	return furthest->result.error();
}

// The text settled as a whole: every reading the options leave is tried;
// one list read by all of them, in a reading that needs nothing more, is
// the outcomes.
reading settle(std::string_view text, const text_layout &given, std::string_view note)
{
	std::vector<candidate> all = candidates(given, text);
	std::vector<const candidate *> read;
	for (candidate &c : all) {
		c.result = read_lines(text, c.layout, !given.delimiter, c.needs_column, !given.decimal_comma, &c.counts);
		// --list is offered for a list written across lines alone; a
		// header for a file with an outcome after it, a column of a
		// table without one for two rows or more.
		if (c.result && !(c.needs_list && !across_lines(c.counts)) &&
		    c.result->size() >= (c.needs_column && !c.layout.header ? 2u : c.needs_header ? 1u : 0u))
			read.push_back(&c);
	}
	std::optional<read_error> e;
	if (read.empty()) {
		e = fitting_none(all, false);
	} else {
		bool one = true, ready = false;
		for (const candidate *c : read) {
			one = one && same_list(*c->result, *read[0]->result);
			ready = ready || c->needs_nothing();
		}
		// One row of several numbers, a column of it chosen: a list
		// written across a line (Octave's row vector), one outcome of it.
		if (one && ready && read[0]->result->size() == 1 && given.column && !given.header && !given.list) {
			text_layout as_list{};
			as_list.list = true;
			as_list.decimal_comma = read[0]->layout.decimal_comma;
			as_list.delimiter = as_list.decimal_comma ? ';' : ',';
			std::vector<std::size_t> counts;
			if (read_lines(text, as_list, true, false, !given.decimal_comma, &counts) && across_lines(counts)) {
				const auto [first, first_line] = first_content(text);
				read_error row{read_fault::columns, first_line, 0, as_it_stands(first)};
				row.options = "holds more than one number, one row: read every number in turn with --list "
				              "(--column reads one of them)";
				row.note = note;
				return failure{std::move(row)};
			}
		}
		if (one && ready)
			return std::move(const_cast<candidate *>(read[0])->result);
		// Other readings to offer, and one the guessed decimal comma left
		// out only for a number like 1,234: the comma may be a decimal
		// comma there too ("1,234\n2,5" is 1.234, 2.5 as much as a column).
		std::vector<candidate> marked;
		marked.reserve(all.size());
		for (const candidate &c : all)
			if (!c.result && c.result.error().fault == read_fault::grouped && c.layout.decimal_comma &&
			    !given.decimal_comma && !c.needs_list) {
				candidate m = c;
				m.result = read_lines(text, m.layout, !given.delimiter, m.needs_column, false, &m.counts);
				m.needs_mark = true;
				if (m.result && m.result->size() >= (m.needs_column && !m.layout.header ? 2u : 1u))
					marked.push_back(std::move(m));
			}
		for (const candidate &m : marked)
			read.push_back(&m);
		e = refusal(read, given, text);
		if (e && !marked.empty() && e->fault == read_fault::readings)
			e->options += " (a comma before three digits may also be a thousands separator, which tavro-summary "
			              "does not read)";
		if (!e)
			e = fitting_none(all, true);
		if (!e) { // readings no option picks apart
			const auto [first, first_line] = first_content(text);
			e = read_error{read_fault::readings, first_line, 0, as_it_stands(first)};
			e->options = "reads more than one way, and no option picks one";
		}
	}
	e->note = note;
	return failure{std::move(*e)};
}

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_BOM = "\xFF\xFE";
constexpr std::string_view UTF16BE_BOM = "\xFE\xFF";
constexpr char32_t REPLACEMENT = 0xFFFD;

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
	if (std::optional<float> x = parse_msvc(token, negative))
		return x;
	std::optional<float> x = parse_magnitude(token);
	if (x && negative)
		x = std::bit_cast<float>(std::bit_cast<std::uint32_t>(*x) | SIGN_BIT);
	return x;
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian)
{
	auto unit = [&](std::size_t i) -> char32_t {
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

result<> check_layout(const text_layout &layout)
{
	if (layout.list && (layout.header || layout.column || !layout.column_name.empty() || layout.delimiter))
		return failure{"--list reads every number on every line: it takes no --header, --column or --delimiter"};
	if (layout.column_name == "0" && !layout.header)
		return failure{"--column needs a column's number, from 1, or its name (0 names a column only with --header)"};
	if (!layout.column_name.empty() && !layout.header)
		return failure{"--column " + layout.column_name + " names a column: that needs --header (or give its number)"};
	if (layout.delimiter && layout.delimiter != ',' && layout.delimiter != ';' && layout.delimiter != '\t' &&
	    layout.delimiter != ' ')
		return failure{"--delimiter takes , or ; or \\t (a tab)"};
	if (layout.decimal_comma && layout.delimiter == ',')
		return failure{"with --decimal-comma fields are separated by ;, tabs or blanks, never by a comma"};
	return {};
}

std::string decoded_text(std::string_view bytes, std::string *note)
{
	std::string converted;
	std::string_view text = bytes;
	bool marked = true;
	if (bytes.starts_with(UTF8_BOM))
		text.remove_prefix(UTF8_BOM.size());
	else if (bytes.starts_with(UTF16LE_BOM) || bytes.starts_with(UTF16BE_BOM))
		text = converted = utf16_to_utf8(bytes.substr(2), bytes.starts_with(UTF16BE_BOM));
	else
		marked = false;
	// A UTF-8 file with its mark converted to UTF-16 (or marked again)
	// holds the mark twice: the second is no text either.
	const bool doubled = marked && text.starts_with(UTF8_BOM);
	if (doubled)
		text.remove_prefix(UTF8_BOM.size());
	bool cr_alone = false;
	const std::string lines = with_line_feeds(text, cr_alone);
	std::string said;
	if (doubled)
		said = "the file starts with two byte-order marks: a UTF-8 file with its mark, converted again";
	if (cr_alone)
		said += std::string(said.empty() ? "" : "; ") + "lines end in a CR alone, as Excel for Mac's \"CSV (Macintosh)\" ends them";
	if (note)
		*note = std::move(said);
	return lines;
}

reading read_one_way(std::string_view text, const text_layout &layout, const guesses &guessed)
{
	return read_lines(text, layout, guessed.delimiter, guessed.column, guessed.decimal_comma);
}

reading read_text(std::string_view bytes, const text_layout &layout)
{
	std::string note;
	const std::string text = decoded_text(bytes, &note);
	return settle(text, layout, note);
}

reading read_f32(std::string_view bytes)
{
	if (bytes.size() % 4 != 0) {
		read_error e{read_fault::partial_value};
		e.size = bytes.size();
		return failure{std::move(e)};
	}
	std::vector<float> outcomes;
	outcomes.reserve(bytes.size() / 4);
	for (std::size_t i = 0; i < bytes.size(); i += 4) {
		std::uint32_t bits = 0;
		for (int b = 3; b >= 0; b--)
			bits = bits << 8 | static_cast<unsigned char>(bytes[i + b]);
		outcomes.push_back(std::bit_cast<float>(bits));
	}
	return outcomes;
}

namespace {

// The delimiter a line of columns shows, when it is not the one it was
// read with; empty when there is none.
std::string delimiter_hint(const read_error &error)
{
	const std::string_view text = error.text;
	if (text.find(';') != std::string_view::npos && error.separator != ';')
		return "--delimiter ';' (or --decimal-comma for decimal commas, 0,5)";
	if (text.find('\t') != std::string_view::npos && error.separator != '\t')
		return "--delimiter '\\t'";
	return "";
}

// The length of the UTF-8 sequence of a character one sees at s[0], or 0:
// none there (a byte of no sequence, an overlong or cut one), or a control
// or a space one cannot see (U+0080 to U+00A0, the soft hyphen, the spaces
// and marks of U+2000 to U+206F, U+3000, the byte-order mark).
std::size_t visible_utf8(std::string_view s)
{
	const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
	const std::size_t n = b(0) >= 0xF0 && b(0) < 0xF5 ? 4 : b(0) >= 0xE0 ? 3 : b(0) >= 0xC2 && b(0) < 0xE0 ? 2 : 0;
	if (n == 0 || b(0) >= 0xF5 || s.size() < n)
		return 0;
	char32_t c = b(0) & (0x7F >> n);
	for (std::size_t i = 1; i < n; i++) {
		if ((b(i) & 0xC0) != 0x80)
			return 0;
		c = c << 6 | (b(i) & 0x3F);
	}
	const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
	if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
		return 0;
	if (c <= 0xA0 || c == 0xAD || (c >= 0x2000 && c <= 0x206F) || c == 0x3000 || c == 0xFEFF)
		return 0;
	return n;
}

// Bytes from the input as a message shows them: a tab as \t, a NUL as \0,
// other bytes one cannot see (controls, a no-break space, what is no
// UTF-8) as \xHH, and letters, ASCII or UTF-8, as they are.
std::string shown_bytes(std::string_view text)
{
	constexpr char HEX[] = "0123456789ABCDEF";
	std::string out;
	for (std::size_t i = 0; i < text.size();) {
		const auto c = static_cast<unsigned char>(text[i]);
		if (c >= 0x20 && c < 0x7F) {
			out += text[i++];
		} else if (c == '\t') {
			out += "\\t";
			i++;
		} else if (c == 0) {
			out += "\\0";
			i++;
		} else if (std::size_t n = c >= 0x80 ? visible_utf8(text.substr(i)) : 0) {
			out += text.substr(i, n);
			i += n;
		} else {
			out += "\\x";
			out += HEX[c >> 4];
			out += HEX[c & 0xF];
			i++;
		}
	}
	return out;
}

std::string describe_fault(const read_error &error, std::string_view name, bool list_only);

// What a reader of lists alone says of a header or a table row.
constexpr std::string_view LIST_ONLY = "--against reads one number a line: save the column of outcomes alone, "
                                       "without a header";

} // namespace

std::string describe(const read_error &error, std::string_view name, bool list_only)
{
	std::string said = describe_fault(error, name, list_only);
	if (!error.note.empty())
		said += " (" + error.note + ")";
	return said;
}

namespace {

std::string describe_fault(const read_error &error, std::string_view name, bool list_only)
{
	auto printable = [](std::string_view text) {
		constexpr std::size_t SHOWN = 60;
		std::size_t cut = std::min(text.size(), SHOWN);
		while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
			cut--; // not inside a UTF-8 character
		return shown_bytes(text.substr(0, cut)) + (text.size() > cut ? "..." : "");
	};
	auto shown = [&](std::string_view text) {
		std::string quoted = "\"";
		quoted += printable(text);
		return quoted += '"';
	};
	const std::string_view separators = error.separator == ',' ? "commas" : error.separator == ';' ? "semicolons" : error.separator == ' ' ? "blanks" : "tabs";
	const std::string_view separator = error.separator == ',' ? "a comma" : error.separator == ';' ? "a semicolon" : error.separator == ' ' ? "a blank" : "a tab";
	const std::string where = std::string(name) + ":" + std::to_string(error.line) + ": ";
	const std::string cell = error.table ? where + "column " + std::to_string(error.field) + ": " : where;
	if (!error.options.empty() && !list_only)
		return where + shown(error.text) + " " + error.options;
	switch (error.fault) {
	case read_fault::not_a_number:
		return cell + "not a number: " + shown(error.text);
	case read_fault::empty_field:
		return where + "field " + std::to_string(error.field) + " is empty (nothing between two " +
		       std::string(separators) + ")";
	case read_fault::leading_comma:
		return where + "field " + std::to_string(error.field) + " is empty (the line starts with " +
		       std::string(separator) + ")";
	case read_fault::error_cell:
		return cell + "a spreadsheet error, " + shown(error.text) + ", where a number should be";
	case read_fault::header_line: {
		if (list_only)
			return where + shown(error.text) + " looks like a header: " + std::string(LIST_ONLY);
		const bool columns = !error.table && error.text.find_first_of(";,\t") != std::string::npos;
		std::string hint = delimiter_hint(error);
		if (columns)
			hint = "--column to choose a column" + (hint.empty() ? "" : " and " + hint);
		return where + shown(error.text) + " looks like a header: use --header" + (hint.empty() ? "" : ", with " + hint);
	}
	case read_fault::columns: {
		if (list_only)
			return where + shown(error.text) + " has more than one column: " + std::string(LIST_ONLY);
		std::string hint = delimiter_hint(error);
		if (!hint.empty())
			hint = " and " + hint;
		else if (error.separator == ',' && error.text.find(',') != std::string::npos)
			hint = ", or --decimal-comma when the commas are decimal commas (0,5)";
		return where + shown(error.text) + " has more than one column: choose one with --column" + hint;
	}
	case read_fault::other_delimiter:
		return where + shown(error.text) + " has a ';' in a cell: use --delimiter ';' (and --decimal-comma for "
		       "decimal commas, 0,5), or --delimiter , when the ';' belongs in the cell";
	case read_fault::header_columns:
		return where + "the header " + shown(error.text) + " names more than one column: choose one with --column";
	case read_fault::missing_column:
	{
		const std::string hint = delimiter_hint(error);
		return where + "no column " + std::to_string(error.field) + " (the line has " + std::to_string(error.size) +
		       (error.size == 1 ? " column)" : " columns)") + (hint.empty() ? "" : ": use " + hint);
	}
	case read_fault::empty_cell:
		return where + "column " + std::to_string(error.field) + " is empty";
	case read_fault::unknown_name: {
		read_error header = error;
		header.text = error.row;
		const std::string hint = delimiter_hint(header);
		return where + "no column named " + shown(error.name) + " in the header (" + printable(error.text) + ")" +
		       (hint.empty() ? "" : ": use " + hint);
	}
	case read_fault::repeated_name:
		return where + "more than one column is named " + shown(error.name) + " in the header";
	case read_fault::unclosed_quote:
		return where + "a quote that is not closed on its line: " + shown(error.text);
	case read_fault::empty_line:
		if (!error.table)
			return where + "an empty line between outcomes: a missing value (a spreadsheet's empty cell) is never "
			       "left out";
		return where + "column " + std::to_string(error.field) + " is empty (an empty line, in a table)";
	case read_fault::tab_gap:
		return where + shown(error.text) + " has an empty cell between tabs, or a tab before its first cell: read "
		       "tab-separated columns with --delimiter '\\t'";
	case read_fault::unnamed_columns:
		return where + shown(error.text) + " has " + std::to_string(error.size) + " columns and the header names " +
		       std::to_string(error.field) + ": a column has no name (R's write.table writes row names so; give "
		       "it row.names = FALSE)";
	case read_fault::missing_value:
		return cell + "a missing value, " + shown(error.text) + ", where a number should be: a missing outcome is "
		       "never left out";
	case read_fault::truth_value:
		return cell + "a truth value, " + shown(error.text) + ", where a number should be";
	case read_fault::not_a_name:
		return where + shown(error.text) + " is a missing or truth value, not a column's name: the first line is "
		       "no header";
	case read_fault::grouped:
		return cell + shown(error.text) + " is written with a thousands separator, which tavro-summary does not "
		       "read: save the numbers without one (a format such as 0.00, not #,##0.00)";
	case read_fault::cut_number:
		if (error.separator == ' ')
			return where + shown(error.text) + " has tabs between some cells and blanks between others: read "
			       "tab-separated columns with --delimiter '\\t'";
		return where + shown(error.text) + " has a cell of two numbers when cut at " + std::string(separators) +
		       ": they are no delimiter here";
	case read_fault::one_reading:
	case read_fault::readings:
		if (list_only)
			return where + shown(error.text) + " is no list of numbers one a line: " + std::string(LIST_ONLY);
		return where + shown(error.text) + " " + error.options;
	case read_fault::partial_value:
		break;
	}
	return std::string(name) + ": " + std::to_string(error.size) +
	       " bytes is not a whole number of 4-byte binary32 values";
}

} // namespace

} // namespace tavro
