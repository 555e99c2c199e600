/*
 * Reading outcomes the way tavro-summary reads them, from bytes already in
 * memory: text (numbers on lines) or raw little-endian binary32.
 *
 * Text: numbers separated by blanks (space, tab, CR, VT, FF) or by a comma,
 * one line after another. A '#' starts a comment that runs to the end of its
 * line, wherever it stands ("1 2 # note" is two numbers); lines with nothing
 * but blanks and a comment are skipped. Fields are the numbers of a line,
 * counted from 1. An empty field is an error: nothing (or only blanks)
 * between two commas, or a comma that starts a line. A comma that ends a
 * line (blanks or a comment may follow it) ends that line's last field and is
 * accepted.
 *
 * Encodings, as Windows tools write text: a UTF-8 byte-order mark (EF BB BF)
 * at the start is skipped. Text that starts with a UTF-16 byte-order mark
 * (FF FE little-endian, FE FF big-endian: Windows PowerShell 5's `>` and
 * Notepad's "Unicode") is UTF-16, read as the same text in UTF-8 would be;
 * an unpaired surrogate, or an odd last byte, stands for U+FFFD. Lines and
 * fields count alike in every encoding.
 *
 * Each number is rounded once to binary32, to nearest with ties to even, as
 * a host storing it in a float would: beyond the float range it becomes inf
 * or -inf, below it a subnormal or a zero of its sign. Accepted forms are
 * those of C's strtod: an optional sign, decimal (1, -2.5e3, .5, 5.), hex
 * (0x1p-4, 0X.8), inf and infinity, nan and nan(CHARS), letters in any case.
 * nan(N), N a C integer constant (decimal, 0x hex, 0 octal), carries N's low
 * 22 bits as its payload; any other nan is the default quiet NaN, 0x7FC00000
 * (0xFFC00000 with a minus sign).
 *
 * Nothing throws but std::bad_alloc; the input is never read past its end.
 */
#ifndef TAVRO_READER_H
#define TAVRO_READER_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

enum class read_fault {
	not_a_number,   // text: a field that is not a number (text holds it)
	empty_field,    // text: nothing between two commas
	leading_comma,  // text: a comma before the line's first number
	partial_value,  // binary32: a size that is not a multiple of 4
};

struct read_error {
	read_fault fault;
	std::size_t line = 0;   // text: from 1
	std::size_t field = 0;  // text: from 1 on each line
	std::string text;       // not_a_number: the field as it stands in the input
	std::size_t size = 0;   // partial_value: the input's size in bytes
};

struct reading {
	std::vector<float> outcomes;       // all of them when error is empty
	std::optional<read_error> error;   // the first problem met; then no outcomes
};

// One number as it stands between separators, or nothing when it is not one.
std::optional<float> parse_number(std::string_view token);

reading read_text(std::string_view bytes);

// UTF-16 code units (no byte-order mark) in the given byte order, as UTF-8;
// U+FFFD for an unpaired surrogate and for an odd last byte.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);
reading read_f32(std::string_view bytes);

// The error as tavro-summary says it, after "tavro-summary: ", for the
// input named `name` ("data.txt:2: not a number: \"x4\""). The text is cut
// to 60 characters ("..." after it), unprintable bytes shown as '?'.
std::string describe(const read_error &error, std::string_view name);

}  // namespace tavro

#endif
