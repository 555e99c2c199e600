/*
 * Reading outcomes the way tavro-summary reads them, from bytes already in
 * memory: text (numbers on lines, or one column of a table) or raw
 * little-endian binary32.
 *
 * The layout is settled for the whole file before any outcome is taken.
 * Every reading the layout given leaves is tried on every line: the
 * delimiter (the one given, else each of ',', ';', a tab and runs of
 * blanks), the decimal mark (a point, and a comma unless a ',' delimiter
 * was given) and, as readings the user must ask for, a header (when the
 * first line starts as a name does, or with an empty one: pandas' index),
 * each column of a table (none chosen) and every number in turn (list).
 * When the readings that fit every line give one list of outcomes, and one
 * of them needs nothing the user did not give, that list is read; when they
 * give several, or only ones the user must ask for, the file is refused
 * with the options that pick each (read_fault::readings, header_line or
 * columns, `options` holding the words); when none fits, at the furthest
 * line any reading gets to (a thousands separator named first). A list of
 * one line of numbers, or of lines of five and a shorter last (R's write),
 * is offered as --list; a column of a table without a header as --column
 * only when its rows are two or more, of as many cells each, and none of
 * them holds a quoted decimal comma ("0,5") when cut at commas.
 *
 * One reading (read_one_way), as a list (no column chosen): each line holds
 * one number, blanks (space, tab, CR, VT, FF) around it. The delimiter
 * ends a number too, but a line is one column: a second number after
 * blanks, a tab or a delimiter ("1 0.5", "1\t0.5", "1,0.5") makes the line
 * a table row. A delimiter that ends a line (blanks or a comment may follow
 * it) ends its number and is accepted ("0.5,"); nothing between two
 * delimiters, or a delimiter that starts a line, is an empty field. When
 * the first line that holds anything starts with text that is not a number
 * (a letter, or a quote before one), or with a delimiter and then such
 * text (",outcome"), it is a header. With `list`, every number of every
 * line is an outcome, blanks, tabs and the delimiter between them, and a
 * grouped number (1,234.50) is refused, not read as two.
 *
 * As a table (a column chosen, or a header): each line is cut into cells at
 * the delimiter, blanks around a cell dropped, or at runs of blanks
 * (delimiter ' ': spaces and tabs, those at the start and the end of the
 * line dropped). Cut at blanks, a tab before a line's first cell or two in
 * one run (an empty cell of a tab-separated file), tabs between some cells
 * and spaces between others, and under a header a line of more cells than
 * it names (R's write.table's row names) are refused. Cut at a delimiter,
 * a cell holding two numbers with another separator between them ("1\t0"
 * of "1\t0,5" cut at commas), and at commas a grouped number cut there
 * ("1" and "234.50"), are refused. The chosen column's cell must be there,
 * not empty, and a number; the other cells are not read. With a header and
 * no column, every line holds one cell (a delimiter may end it). A header's
 * chosen name that is a missing-value or truth word is refused.
 *
 * Missing values: an empty line between two outcomes (a one-column sheet's
 * empty cell) is refused at its number; before the first row (or after the
 * header, before a row) too; at the start and the end it is allowed. So are
 * NA, N/A, NULL (missing_value), TRUE and FALSE (truth_value) and a
 * spreadsheet's error cells, never read, never a column's name. A number
 * with a thousands separator (1,234.50, 1.234,5, 1 234,5 with a space,
 * U+00A0 or U+202F) is refused as grouped; so is 1,234 read with a decimal
 * comma the user did not ask for.
 *
 * In both: a '#' starts a comment to the end of its line only where a field
 * can start (at the start of a line, after a blank or a delimiter; in a
 * table at the start of a cell), never inside a number: "1.#QNAN" is one
 * field. A spreadsheet's error cell there (#N/A, #DIV/0!, #VALUE!, #REF!,
 * #NAME?, #NUM!, #NULL!, in any case) is no comment but an error. Lines with
 * nothing but blanks and a comment are skipped, and still counted. A field
 * in double quotes ("0.5", with "" for a quote inside) is read as its
 * contents; the delimiter may stand inside the quotes. With the decimal
 * comma, "0,5" is one half: a comma is the decimal mark and never a
 * delimiter (the delimiter is ';' unless told otherwise), and a number
 * holding a '.' is refused, since there it would be a thousands separator.
 *
 * Encodings, as Windows tools write text: a UTF-8 byte-order mark (EF BB BF)
 * at the start is skipped, and a second one after a first mark too (a UTF-8
 * file with its mark, converted to UTF-16). Lines end at LF, at CRLF, or at
 * a CR alone (Excel for Mac); a refusal notes a doubled mark and CR ends. Text that starts with a UTF-16 byte-order mark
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
 * And the spellings of Microsoft's older C runtimes (msvcrt, VC++ 6 to
 * 2013, VB6), each read as the float with the least payload that such a
 * runtime prints that way (a float reaches printf as a double):
 *
 *   1.#INF   0x7F800000   -1.#INF   0xFF800000
 *   1.#QNAN  0x7FC00000   -1.#QNAN  0xFFC00001  (0xFFC00000 prints as -1.#IND)
 *   1.#IND   0x7FC00000   -1.#IND   0xFFC00000  (x86's default NaN; 1.#IND is never printed)
 *   1.#SNAN  0x7F800001   -1.#SNAN  0xFF800001  (signalling)
 *
 * Zeros may follow (%f's 1.#QNAN0, -1.#IND00), then an exponent of zeros
 * (%e's 1.#INF00e+000); letters in any case; with the decimal comma 1,#INF.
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

#include "hostlib/result.h"

namespace tavro {

// How text is laid out. The defaults read a list of numbers.
struct text_layout {
	bool header = false;        // the first line names the columns
	std::size_t column = 0;     // the column to read, from 1; 0 when none is chosen
	std::string column_name{};  // or the one the header names so (needs header)
	char delimiter = 0;         // ',', ';' or '\t' (' ': runs of blanks); 0: ',' (';' with the decimal comma)
	bool decimal_comma = false; // "0,5" is one half
	bool list = false;          // every number on every line, left to right, is an outcome

	bool is_table() const { return header || column != 0 || !column_name.empty(); }
	char separator() const { return delimiter ? delimiter : decimal_comma ? ';' : ','; }
};

// Whether the layout is one the reader reads: what is wrong with it as a
// tool's usage error says it.
result<> check_layout(const text_layout &layout);

enum class read_fault {
	not_a_number,    // a field that is not a number (text holds it)
	empty_field,     // list: nothing between two delimiters
	leading_comma,   // list: a delimiter before the line's first number
	error_cell,      // a spreadsheet's error cell (text holds it)
	header_line,     // text where the first numbers should be, with no header expected (text: the line)
	columns,         // more than one column, and none chosen (text: the line)
	other_delimiter, // table: a ';' in a cell cut at the default comma (text: the line)
	header_columns,  // table: a header of more than one column, and none chosen (text: the line)
	missing_column,  // table: the line has `size` cells, fewer than the column
	empty_cell,      // table: the column's cell is empty
	unknown_name,    // table: the header names no column so (text: the names, size: how many)
	repeated_name,   // table: the header names more than one column so
	unclosed_quote,  // a quote with no closing quote on its line (text: the field)
	empty_line,      // table, or a delimiter given: a line of blanks only before a row (field: the column)
	tab_gap,         // table cut at blanks: a tab before the first cell or two in a row (text: the line)
	unnamed_columns, // table cut at blanks: more cells (`size`) than the header names (`field`; text: the line)
	partial_value,   // binary32: a size that is not a multiple of 4
	missing_value,   // a missing-value word (NA, N/A, NULL) where a number should be (text holds it)
	truth_value,     // TRUE or FALSE where a number should be (text holds it)
	not_a_name,      // header: the name is a missing-value or truth word (text holds it)
	grouped,         // a number written with a thousands separator (text: the number as it stands)
	cut_number,      // a number cut in two by the separator the line is read at (text: the line)
	one_reading,     // the file reads one way only with options not given (text: the line; options)
	readings,        // the file reads more than one way (text: the line; options: the readings)
};

struct read_error {
	read_fault fault;
	std::size_t line = 0;   // text: from 1
	std::size_t field = 0;  // text: from 1 on each line; in a table the column
	std::string text{};     // the field, the line or the names, as they stand in the input
	std::size_t size = 0;   // partial_value: the input's size in bytes; missing_column: the line's cells
	char separator = ',';   // text: the delimiter
	bool table = false;     // read as a table
	std::string name{};     // unknown_name, repeated_name: the column's name asked for
	std::string row{};      // unknown_name: the header line as it stands
	std::string options{};  // one_reading: the options; readings: each reading and its options
	std::string note{};     // what the file's encoding or line ends say of the line (a CR-only file)
};

// All the outcomes, or the first problem met (describe() words it).
using reading = result<std::vector<float>, read_error>;

// One number as it stands between separators, or nothing when it is not one.
std::optional<float> parse_number(std::string_view token);

// The layout must be one check_layout passes.
reading read_text(std::string_view bytes, const text_layout &layout = {});

// The text read_text reads: UTF-8 (a byte-order mark dropped, one more
// after it too; UTF-16 with one converted), each line ending in LF (a CR
// alone ends one as well: Excel for Mac's). `note`, when given, says what
// a refusal should tell of it ("" for a plain file).
std::string decoded_text(std::string_view bytes, std::string *note = nullptr);

// The choices of a layout the reader made itself, not the user: a guessed
// delimiter is no ',' with ';' in its cells, a guessed decimal comma no
// 1,234, and a guessed column is one of rows of as many cells.
struct guesses {
	bool delimiter = false, decimal_comma = false, column = false;
};

// Decoded text read one way: the layout with every choice made (the
// delimiter ',', ';', '\t' or ' ' for runs of blanks; a list's too), no
// other reading tried. read_text tries each reading the user's layout
// leaves so, and reads the file only when all that fit give one list.
reading read_one_way(std::string_view text, const text_layout &layout, const guesses &guessed = {});

// UTF-16 code units (no byte-order mark) in the given byte order, as UTF-8;
// U+FFFD for an unpaired surrogate and for an odd last byte.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);
reading read_f32(std::string_view bytes);

// The error as tavro-summary says it, after "tavro-summary: ", for the
// input named `name` ("data.txt:2: not a number: \"x4\""). Text from the
// input is cut to 60 bytes or fewer, never inside a UTF-8 character
// ("..." after it), a tab shown as \t, a NUL as
// \0 and other bytes one cannot see (controls, a no-break space, bytes of
// no UTF-8 character) as \xHH; letters, UTF-8 ones too, stand as they are.
// With list_only (a reader without the table options: tavro-conform
// --against), a header or a table row is refused without naming them.
std::string describe(const read_error &error, std::string_view name, bool list_only = false);

}  // namespace tavro

#endif
