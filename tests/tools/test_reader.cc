// The reader tavro-summary uses: every form a number may take, bit for bit,
// and where text stops being a list of numbers.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/hex.h"
#include "hostlib/reader.h"

using namespace tavro;

namespace {

using tavro::hex32;

// The outcomes read, as bit patterns.
std::vector<std::uint32_t> bits_of(const std::vector<float> &outcomes)
{
	std::vector<std::uint32_t> bits;
	for (float x : outcomes)
		bits.push_back(std::bit_cast<std::uint32_t>(x));
	return bits;
}

constexpr std::uint32_t NOT_A_NUMBER = 0xFFFFFFFFu; // no token reads as this pattern

struct form {
	const char *token;
	std::uint32_t bits; // NOT_A_NUMBER when the token must be refused
};

// strtod's forms; a leading '+', hex, out-of-range and nan(N) are where
// from_chars alone would differ, and are handled in the reader.
const form forms[] = {
	{"1", 0x3F800000}, {"-2.5e3", 0xC51C4000}, {".5", 0x3F000000}, {"5.", 0x40A00000}, {"1E1", 0x41200000},
	{"-0", 0x80000000}, {"0", 0x00000000}, {"007", 0x40E00000},
	{"+1", 0x3F800000}, {"+-1", NOT_A_NUMBER}, {"-+1", NOT_A_NUMBER}, {"--1", NOT_A_NUMBER}, {"++1", NOT_A_NUMBER},
	{"+", NOT_A_NUMBER}, {"-", NOT_A_NUMBER}, {"", NOT_A_NUMBER},
	{".", NOT_A_NUMBER}, {"1e", NOT_A_NUMBER}, {"1e+", NOT_A_NUMBER}, {"e5", NOT_A_NUMBER}, {"1x", NOT_A_NUMBER},
	{"1.2.3", NOT_A_NUMBER}, {"x4", NOT_A_NUMBER}, {"\x1a", NOT_A_NUMBER},
	// Rounded once, to nearest: just above and just below the midpoint after 1.
	{"1.0000000596046447753906251", 0x3F800001}, {"1.00000005960464477539062499", 0x3F800000},
	{"3.4028235677973366e38", 0x7F7FFFFF}, {"1.1754942e-38", 0x007FFFFF}, {"1e-45", 0x00000001}, {"7.1e-46", 0x00000001},
	// Out of range: from_chars gives no value, the reader an infinity or a zero.
	{"3.402823567797337e38", 0x7F800000}, {"1e39", 0x7F800000}, {"-1e39", 0xFF800000}, {"0.001e42", 0x7F800000},
	{"1e99999999999999999999", 0x7F800000}, {"7e-46", 0x00000000}, {"1e-50", 0x00000000}, {"-1e-50", 0x80000000},
	{"100000e-51", 0x00000000}, {"0.00001e-41", 0x00000000}, {"1e-99999999999999999999", 0x00000000},
	// Hex: from_chars takes the digits after 0x, and must not take a sign or a word there.
	{"0x1p-2", 0x3E800000}, {"-0x1p-2", 0xBE800000}, {"+0X.8", 0x3F000000}, {"0x1.", 0x3F800000}, {"0XAbCp0", 0x452BC000},
	{"0x1.fffffep127", 0x7F7FFFFF}, {"0x1.ffffffp127", 0x7F800000}, {"0x10p124", 0x7F800000},
	{"0x1p99999999999999999999", 0x7F800000}, {"-0x1p-150", 0x80000000}, {"0x0.0001p-99999999999", 0x00000000},
	{"0x1p-149", 0x00000001}, {"0x1.000001p-150", 0x00000001}, // glibc's strtof gives 0 here; 2^-149 is nearest
	{"0x1.fffffep-127", 0x00800000}, {"0x1.000003", 0x3F800002},
	{"0x", NOT_A_NUMBER}, {"0x-1", NOT_A_NUMBER}, {"0x+1", NOT_A_NUMBER}, {"0xinf", NOT_A_NUMBER}, {"0xnan", NOT_A_NUMBER},
	{"0x1p+2", 0x40800000}, {"0x1P-+2", NOT_A_NUMBER}, {"0x1p+-2", NOT_A_NUMBER}, {"0x1p--2", NOT_A_NUMBER},
	{"0x1p", NOT_A_NUMBER}, {"0x.p1", NOT_A_NUMBER}, {"0x1g", NOT_A_NUMBER}, {"0x0x1", NOT_A_NUMBER},
	{"inf", 0x7F800000}, {"-Infinity", 0xFF800000}, {"INFINITY", 0x7F800000}, {"+inf", 0x7F800000},
	{"infin", NOT_A_NUMBER}, {"infinityx", NOT_A_NUMBER}, {"in", NOT_A_NUMBER},
	// nan(N): N's low 22 bits, read as a C constant; anything else the default NaN.
	{"nan", 0x7FC00000}, {"-nan", 0xFFC00000}, {"NaN", 0x7FC00000}, {"+NAN", 0x7FC00000},
	{"nan(123)", 0x7FC0007B}, {"NaN(0x123)", 0x7FC00123}, {"nan(0123)", 0x7FC00053}, {"-nan(1)", 0xFFC00001},
	{"nan(0x7FFFFFFF)", 0x7FFFFFFF}, {"nan(0x400000)", 0x7FC00000}, {"nan(99999999999999999999999)", 0x7FFFFFFF},
	{"nan(08)", 0x7FC00000}, {"nan(0x)", 0x7FC00000}, {"nan(abc_1)", 0x7FC00000}, {"nan()", 0x7FC00000}, {"nan(0)", 0x7FC00000},
	{"nan(", NOT_A_NUMBER}, {"nan(1", NOT_A_NUMBER}, {"nan)", NOT_A_NUMBER}, {"nan(1)(2)", NOT_A_NUMBER},
	{"nan(-1)", NOT_A_NUMBER}, {"nanx", NOT_A_NUMBER}, {"na", NOT_A_NUMBER},
	// Old Microsoft runtimes: each the float with the least payload printed so.
	{"1.#INF", 0x7F800000}, {"-1.#INF", 0xFF800000}, {"+1.#INF", 0x7F800000},
	{"1.#QNAN", 0x7FC00000}, {"-1.#QNAN", 0xFFC00001}, {"1.#IND", 0x7FC00000}, {"-1.#IND", 0xFFC00000},
	{"1.#SNAN", 0x7F800001}, {"-1.#SNAN", 0xFF800001},
	{"1.#QNAN0", 0x7FC00000}, {"-1.#IND00", 0xFFC00000}, {"1.#INF00", 0x7F800000}, {"1.#INF00e+000", 0x7F800000},
	{"-1.#IND000E-00", 0xFFC00000}, {"1.#qnan", 0x7FC00000},
	{"1.#", NOT_A_NUMBER}, {"2.#INF", NOT_A_NUMBER}, {"1#INF", NOT_A_NUMBER}, {"1.#INF1", NOT_A_NUMBER},
	{"1.#INFINITY", NOT_A_NUMBER}, {"1.#NAN", NOT_A_NUMBER}, {"1.#QNAN0e", NOT_A_NUMBER},
	{"1.#INF00e+001", NOT_A_NUMBER}, {"--1.#INF", NOT_A_NUMBER}, {"1.$", NOT_A_NUMBER},
};

TEST(Reader, EveryFormOfANumber)
{
	for (const form &f : forms) {
		std::optional<float> x = tavro::parse_number(f.token);
		if (f.bits == NOT_A_NUMBER) {
			EXPECT_FALSE(x) << "\"" << f.token << "\" read as " << hex32(std::bit_cast<std::uint32_t>(*x));
			continue;
		}
		ASSERT_TRUE(x) << "\"" << f.token << "\" refused";
		EXPECT_EQ(std::bit_cast<std::uint32_t>(*x), f.bits)
		    << "\"" << f.token << "\": expected " << hex32(f.bits) << ", got " << hex32(std::bit_cast<std::uint32_t>(*x));
	}
}

TEST(Reader, ANulByteEndsNoNumber)
{
	EXPECT_FALSE(tavro::parse_number(std::string_view("1\0", 2)));
	EXPECT_FALSE(tavro::parse_number(std::string_view("\0" "1", 2)));
}

struct text_case {
	const char *input;
	std::vector<std::uint32_t> outcomes;          // when it reads
	std::optional<tavro::read_fault> fault = {};  // when it does not
	std::size_t line = 0, field = 0;
	const char *text = "";
};

const std::uint32_t ONE = 0x3F800000, TWO = 0x40000000, THREE = 0x40400000;
using tavro::read_fault;

const text_case texts[] = {
	{"", {}},
	{"1", {ONE}},
	{"1\r\n2\n3\r\n", {ONE, TWO, THREE}},
	{"\t1 \n 2\t\n3", {ONE, TWO, THREE}}, // blanks, tabs too, around a number
	// A comma that ends a line ends its last field.
	{"1,\n2,\r\n3 , \t", {ONE, TWO, THREE}},
	{"1,", {ONE}},
	// Comments and blank lines, still counted as lines.
	{"# a, b,,\n  # ,\n\n \t\n1", {ONE}},
	{"# a\n\nx", {}, read_fault::header_line, 3, 1, "x"},
	{"1\n\nx", {}, read_fault::not_a_number, 3, 1, "x"},
	// A missing value: nothing between two commas, or a comma before the first number.
	{"1,,3", {}, read_fault::empty_field, 1, 2},
	{"1, ,3", {}, read_fault::empty_field, 1, 2},
	{"1 2 ,\t, 3", {}, read_fault::empty_field, 1, 3},
	{"1,,", {}, read_fault::empty_field, 1, 2},
	{",1", {}, read_fault::leading_comma, 1, 1},
	{",", {}, read_fault::leading_comma, 1, 1},
	{"1\n\t, 3", {}, read_fault::leading_comma, 2, 1},
	{"1\n2\n\n,", {}, read_fault::leading_comma, 4, 1},
	// A '#' starts a comment where a field could start, and what it hides is not read.
	{"1 # note", {ONE}},
	{"1 #2\n3", {ONE, THREE}},
	{"1\t#2", {ONE}},
	{"1#2\n3", {}, read_fault::not_a_number, 1, 1, "1#2"},
	{"1, # x,,y", {ONE}},
	{"1,#", {ONE}},
	{"  # 1\n, # 2", {}, read_fault::leading_comma, 2, 1},
	{"1,,# x", {}, read_fault::empty_field, 1, 2},
	{"1\nx# 2", {}, read_fault::columns, 2, 0, "x# 2"}, // no comment inside a field
	{"1\nx4\n5", {}, read_fault::not_a_number, 2, 1, "x4"},
	{"0x1p-2\ninf\n-nan\nx", {}, read_fault::not_a_number, 4, 1, "x"},
	// Old Microsoft runtimes' spellings are numbers: the '#' in them is no comment.
	{"1.#QNAN\n2", {0x7FC00000, TWO}},
	{"-1.#IND00,\n1.#INF00 # note", {0xFFC00000, 0x7F800000}},
	{"1.# QNAN", {}, read_fault::columns, 1, 0, "1.# QNAN"},
	{"1.#\n", {}, read_fault::not_a_number, 1, 1, "1.#"},
	// A spreadsheet's error cell is no comment.
	{"#N/A", {}, read_fault::error_cell, 1, 1, "#N/A"},
	{"1,\n#div/0!", {}, read_fault::error_cell, 2, 1, "#div/0!"},
	{"#value!", {}, read_fault::error_cell, 1, 1, "#value!"},
	{"#REF!", {}, read_fault::error_cell, 1, 1, "#REF!"},
	{"1\n#NAME?", {}, read_fault::error_cell, 2, 1, "#NAME?"},
	{"1\n#num!", {}, read_fault::error_cell, 2, 1, "#num!"},
	{"1\n#NULL!", {}, read_fault::error_cell, 2, 1, "#NULL!"},
	{"1\n#N/A,", {}, read_fault::error_cell, 2, 1, "#N/A"}, // the word ends at the delimiter
	{"1 #N/A: none", {ONE}},
	// A number in quotes is read; anything else in them is not a number.
	{"\"0.5\"\n1", {0x3F000000, ONE}},
	{"1\n\"x\"", {}, read_fault::not_a_number, 2, 1, "\"x\""},
	{"1\n\"1\"2", {}, read_fault::not_a_number, 2, 1, "\"1\"2"},
	{"1\n\"2", {}, read_fault::unclosed_quote, 2, 1, "\"2"},
	{"1 \"2", {}, read_fault::unclosed_quote, 1, 2, "\"2"},
	// A line is one column: blanks, a delimiter or a tab between two numbers
	// make it a table row (numpy's savetxt, Octave's save -ascii), never two outcomes.
	{"1,2\n3", {0x3F99999A, THREE}}, // the one reading: a decimal comma (a table's rows are alike)
	{"1 , 2 ,3", {}, read_fault::columns, 1, 0, "1 , 2 ,3"},
	{"1\n2\t3 \r", {}, read_fault::columns, 2, 0, "2\t3"},
	{"1\n0,5", {ONE, 0x3F000000}}, // the one reading: a decimal comma
	{"1 2 3\r\n", {}, read_fault::columns, 1, 0, "1 2 3"},
	{"1.000000000000000000e+00 5.000000000000000000e-01\n", {}, read_fault::columns, 1, 0,
	 "1.000000000000000000e+00 5.000000000000000000e-01"},
	{"   1.0000000e+00   5.0000000e-01\n", {}, read_fault::columns, 1, 0, "   1.0000000e+00   5.0000000e-01"},
	{"1 #N/A", {}, read_fault::columns, 1, 0, "1 #N/A"},
	// Text first is a header; text later is not a number.
	{"# made by hand\n\ntrial,outcome\n1,2", {}, read_fault::header_line, 3, 1, "trial,outcome"},
	{"\"outcome\"\n1", {}, read_fault::header_line, 1, 1, "\"outcome\""},
	{"trial;outcome\n1;0,5", {}, read_fault::header_line, 1, 1, "trial;outcome"},
	{"\"Versuch\";\"Ergebnis\"\n1;0,5", {}, read_fault::header_line, 1, 1, "\"Versuch\";\"Ergebnis\""},
	{",outcome\n0,0.5", {}, read_fault::header_line, 1, 1, ",outcome"},  // pandas' unnamed index
	{" , \"outcome\"\n0,0.5", {}, read_fault::header_line, 1, 1, " , \"outcome\""},
	{",1\n0,0.5", {}, read_fault::header_line, 1, 1, ",1"}, // pandas' Series named 1, with its index
	{",#N/A", {}, read_fault::leading_comma, 1, 1},
	{"1\n,outcome", {}, read_fault::leading_comma, 2, 1},
	{"\"1\"x\n2", {}, read_fault::not_a_number, 1, 1, "\"1\"x"},
	{"1\nx 2", {}, read_fault::columns, 2, 0, "x 2"},
	{"nan\ninf", {0x7FC00000, 0x7F800000}},
	// Empty lines before the first number and after the last are skipped;
	// between two numbers an empty line is a missing value (a spreadsheet's
	// empty cell).
	{"\n\r\n1\n2\n\n\r\n", {ONE, TWO}},
	{"\n1\n\n\r\n2\n\n", {}, read_fault::empty_line, 3, 1},
};

TEST(Reader, LinesAndFields)
{
	for (const text_case &c : texts) {
		SCOPED_TRACE(std::string("input \"") + c.input + "\"");
		tavro::reading r = tavro::read_text(c.input);
		if (!c.fault) {
			ASSERT_TRUE(r) << tavro::describe(r.error(), "input");
			EXPECT_EQ(bits_of(*r), c.outcomes);
			continue;
		}
		ASSERT_FALSE(r) << r->size() << " outcomes read";
		EXPECT_EQ(r.error().fault, *c.fault) << tavro::describe(r.error(), "input");
		EXPECT_EQ(r.error().line, c.line);
		EXPECT_EQ(r.error().field, c.field);
		EXPECT_EQ(r.error().text, c.text);
	}
}

// Tables and the other layouts, read or refused with the message a user sees.
struct layout_case {
	tavro::text_layout layout;
	const char *input;
	std::vector<std::uint32_t> outcomes; // when it reads
	const char *message = nullptr;       // when it does not, after "tavro-summary: "
};

tavro::text_layout header(std::string name, char delimiter = 0)
{
	return {.header = true, .column_name = std::move(name), .delimiter = delimiter};
}
tavro::text_layout column(std::size_t n, char delimiter = 0) { return {.column = n, .delimiter = delimiter}; }
tavro::text_layout european(tavro::text_layout layout)
{
	layout.decimal_comma = true;
	return layout;
}
const tavro::text_layout header_only{.header = true};
const tavro::text_layout decimal_comma{.decimal_comma = true};
const std::uint32_t HALF = 0x3F000000, QUARTER = 0x3E800000;

const layout_case layouts[] = {
	{header("outcome"), "trial,outcome\r\n1,0.5\r\n2,0.25\r\n", {HALF, QUARTER}},
	{header("outcome"), "\"trial\",\"outcome\"\n\"1\",\"0.5\"\n\"2\", 0.25 \n", {HALF, QUARTER}},
	{header("out,come"), "trial,\"out,come\"\n1,0.5", {HALF}},
	{header("b"), "a,b,c\n#N/A,0.5,#REF!\n2,0.25,x", {HALF, QUARTER}}, // cells not read are not checked
	{column(2), "1,0.5,\n# a comment\n2,0.25 # a note\n\n\r\n", {HALF, QUARTER}},
	{column(1, ';'), "0.5;x\n0.25;", {HALF, QUARTER}},
	{column(2, '\t'), "1\t0.5\r\n2\t0.25\r\n", {HALF, QUARTER}},
	{header_only, "outcome\n0.5\n0.25,\n", {HALF, QUARTER}},
	{header_only, "outcome\n", {}},
	{european(header("outcome")), "trial;outcome\n1;0,5\n2;\"0,25\"", {HALF, QUARTER}},
	{european(column(2, '\t')), "1\t0,5\n2\t1,#QNAN0", {HALF, 0x7FC00000}},
	{decimal_comma, "0,5\n0,25\n1;\n-1,#IND", {HALF, QUARTER, ONE, 0xFFC00000}},
	// Columns between blanks (no line holds the delimiter): numpy's savetxt,
	// Octave's save -ascii, a tab-separated file without empty cells.
	{column(2), "1.000000000000000000e+00 5.000000000000000000e-01\n2.000000000000000000e+00 2.500000000000000000e-01\n",
	 {HALF, QUARTER}},
	{column(2), "   1.0000000e+00   5.0000000e-01\n   2.0000000e+00  -2.0000000e+00\n", {HALF, 0xC0000000}},
	{column(2), "1\t0.5\r\n2\t0.25\t\t\r\n", {HALF, QUARTER}},
	{column(2), "# trial outcome\n1 0.5 # note\n\"2\" \"0.25\"", {HALF, QUARTER}},
	{header("outcome"), "trial outcome\n1 0.5\n2 0.25", {HALF, QUARTER}},
	{header("outcome"), "\"trial\"\t\"outcome\"\n1\t0.5", {HALF}},
	{european(column(2)), "1 0,5\n2 0,25", {HALF, QUARTER}},
	{column(1), "0.5\n0.25,\n", {HALF, QUARTER}}, // a line with the delimiter: cut there
	{header("outcome value", '\t'), "trial number\toutcome value\n1\t0.5", {HALF}},
	// Empty lines: before the header, at the end and around comments they
	// are allowed; before a row, an empty cell.
	{header("outcome"), "\n\r\ntrial,outcome\n1,0.5\n\n", {HALF}},
	{header_only, "outcome\r\n0.5\r\n0.25\r\n\r\n", {HALF, QUARTER}},
	// Refused, each with what to do.
	{{}, "trial,outcome\n1,0.5", {}, "d.csv:1: \"trial,outcome\" looks like a header: use --header, with --column N to choose a column"},
	{{}, "outcome\n0.5", {}, "d.csv:1: \"outcome\" looks like a header: use --header"},
	{{}, "trial;outcome\n1;0,5", {}, "d.csv:1: \"trial;outcome\" looks like a header: use --header, with --column N to "
	                                  "choose a column"},
	{column(2), "trial,outcome\n1,0.5", {}, "d.csv:1: \"trial,outcome\" looks like a header: use --header"},
	{{}, "1,0.5\n2,0.25", {}, "d.csv:1: \"1,0.5\" has more than one column: choose one with --column N"},
	{{}, "1\t0.5\n2\t0.25", {}, "d.csv:1: \"1\\t0.5\" has more than one column: choose one with --column N"},
	// One line of numbers is a list written across lines (R's cat).
	{{}, "1\t0.5", {}, "d.csv:1: \"1\\t0.5\" holds more than one number: read every number in turn with --list"},
	{decimal_comma, "1;0,5", {}, "d.csv:1: \"1;0,5\" holds more than one number: read every number in turn with --list"},
	{header_only, "trial,outcome\n1,0.5", {}, "d.csv:1: \"trial,outcome\" has more than one column: choose one with --column N"},
	{header_only, "outcome\n0.5\n1,2", {}, "d.csv:3: \"1,2\" has more than one column: choose one with --column, or "
	                                      "--decimal-comma when the commas are decimal commas (0,5)"},
	{header("Outcome"), "trial,outcome\n1,0.5", {}, "d.csv:1: no column named \"Outcome\" in the header (\"trial\", \"outcome\")"},
	{header("x"), "x,x\n1,0.5", {}, "d.csv:1: more than one column is named \"x\" in the header"},
	{column(3), "1,2,3\n1,2\n", {}, "d.csv:2: no column 3 (the line has 2 columns)"},
	{column(3), "1\t0.5", {}, "d.csv:1: no column 3 (the line has 2 columns)"},
	{column(2), "1 0.5\n2,0.25", {}, "d.csv:2: no column 2 (the line has 1 column)"}, // at blanks line 1 reads
	// Read at tabs, an empty cell between two (read at blanks, the next
	// cell would stand in its place).
	{column(2), "1\t0.5\n2\t\t0.25", {}, "d.csv:2: column 2 is empty"},
	{column(1), "\t0.5\t1", {}, "d.csv:1: column 1 is empty"},
	{column(2, ' '), "1\t0.5\n2\t\t0.25", {}, "d.csv:2: \"2\\t\\t0.25\" has an empty cell between tabs, or a tab before "
	                                     "its first cell: read tab-separated columns with --delimiter '\\t'"},
	{header("outcome"), "\"trial\" \"outcome\"\n\"1\" 1 0.5", {}, "d.csv:2: \"\"1\" 1 0.5\" has 3 columns and the header "
	 "names 2: a column has no name (R's write.table writes row names so; give it row.names = FALSE)"},
	{header("outcome value"), "trial number\toutcome value\n1\t0.5", {HALF}}, // the names hold blanks: cut at tabs
	{header("outcome value", ' '), "trial number\toutcome value\n1\t0.5", {}, "d.csv:1: \"trial number\\toutcome value\" "
	 "has tabs between some cells and blanks between others: read tab-separated columns with --delimiter '\\t'"},
	{header_only, "outcome\r\n0.5\r\n\r\n0.25\r\n", {}, "d.csv:3: column 1 is empty (an empty line, in a table)"},
	{header("outcome"), "trial,outcome\n \n1,0.5", {}, "d.csv:2: column 2 is empty (an empty line, in a table)"},
	{column(1), "\n0.5", {HALF}}, // before the first row it is no cell
	{column(2), "1 0.5\n\n# a note\n\n2 0.25", {}, "d.csv:2: column 2 is empty (an empty line, in a table)"},
	{{.delimiter = ';'}, "1;\n\t\n2", {}, "d.csv:2: an empty line between outcomes: a missing value (a "
	                                      "spreadsheet's empty cell) is never left out"},
	{column(2), "1;0,5\n2;0,25", {HALF, QUARTER}}, // the one reading: ';' between the columns, a decimal comma
	// One row of numbers is a list written across a line (Octave's row
	// vector): a column of it is refused.
	{column(2), "1;0,5", {}, "d.csv:1: \"1;0,5\" holds more than one number, one row: read every number in turn with "
	                         "--list (--column reads one of them)"},
	// --delimiter , never forces a reading that cuts a number in two.
	{column(2, ','), "1;0,5", {}, "d.csv:1: \"1;0,5\" has a cell of two numbers when cut at commas: they are no delimiter here"},
	{column(2), "1,2\n1,\"a;b\",0.5", {}, "d.csv:2: column 2: not a number: \"\"a;b\"\""},
	{header("outcome"), "trial,outcome\n1,0.5\n2,\n", {}, "d.csv:3: column 2 is empty"},
	{column(2), "1,0.5\n2, \"\"", {}, "d.csv:2: column 2: not a number: \"\"\"\""},
	{column(2), "1,0.5\n,,", {}, "d.csv:2: column 2 is empty"},
	{header("outcome"), "trial,outcome\n1,#DIV/0!", {}, "d.csv:2: column 2: a spreadsheet error, \"#DIV/0!\", where a number should be"},
	{column(1), "\"#VALUE!\"", {}, "d.csv:1: column 1: a spreadsheet error, \"\"#VALUE!\"\", where a number should be"},
	{{}, "1\n#NUM!", {}, "d.csv:2: a spreadsheet error, \"#NUM!\", where a number should be"},
	{column(2), "1,\"0.5", {}, "d.csv:1: a quote that is not closed on its line: \"\"0.5\""},
	{column(2), "1,2\n1,x", {}, "d.csv:2: column 2: not a number: \"x\""},
	{decimal_comma, "1.5", {}, "d.csv:1: not a number: \"1.5\""},
	{decimal_comma, "0,5\n;1", {}, "d.csv:2: field 1 is empty (the line starts with a semicolon)"},
	{column(1, '\t'), "1\t\t", {ONE}}, // the cells after the column are not read
	{column(2, '\t'), "1\t\t0.5", {}, "d.csv:1: column 2 is empty"}, // a tab delimiter is no blank
	{header("out\"come"), "trial,\"out\"\"come\"\n1,0.5", {HALF}}, // "" in quotes is one quote
	{header("a"), "\"a\"\"\",a\n1,0.5", {HALF}},
	// One comma between two numbers: one half, or a CSV row of two; with
	// --list, the commas separate unless --decimal-comma says not.
	{{}, "0,5\n", {}, "d.csv:1: \"0,5\" reads more than one way: as 0.5 with --decimal-comma; or as 0, 5 with --list"},
	{{.list = true}, "0,5\n", {}, "d.csv:1: \"0,5\" reads more than one way: as 0.5 with --decimal-comma; or as 0, 5, "
	                              "its commas between the numbers, which no option picks: write blanks between them"},
	{{.decimal_comma = true, .list = true}, "0,5 0,25\n", {HALF, QUARTER}},
	{{.list = true}, "0.5,0.25\n", {HALF, QUARTER}},
};

TEST(Reader, Tables)
{
	for (const layout_case &c : layouts) {
		SCOPED_TRACE(std::string("input \"") + c.input + "\"");
		ASSERT_TRUE(tavro::check_layout(c.layout)) << tavro::check_layout(c.layout).error();
		tavro::reading r = tavro::read_text(c.input, c.layout);
		if (!c.message) {
			ASSERT_TRUE(r) << tavro::describe(r.error(), "d.csv");
			EXPECT_EQ(bits_of(*r), c.outcomes);
			continue;
		}
		ASSERT_FALSE(r) << r->size() << " outcomes read";
		EXPECT_EQ(tavro::describe(r.error(), "d.csv"), c.message);
	}
}

TEST(Reader, LayoutProblems)
{
	EXPECT_EQ(tavro::check_layout({.column_name = "outcome"}).error(),
	          "--column outcome names a column: that needs --header (or give its number)");
	EXPECT_EQ(tavro::check_layout({.delimiter = ',', .decimal_comma = true}).error(),
	          "with --decimal-comma fields are separated by ;, tabs or blanks, never by a comma");
	EXPECT_EQ(tavro::check_layout({.delimiter = '|'}).error(), "--delimiter takes , or ; or \\t (a tab)");
	EXPECT_TRUE(tavro::check_layout({.delimiter = ';', .decimal_comma = true}));
}

// What Windows tools write: a UTF-8 byte-order mark (Notepad), UTF-16 with
// its byte-order mark (PowerShell 5's `>`), each with CRLF line ends.
struct encoded {
	const char *name;
	std::string bytes;
};

// The bytes a UTF-16 file holds for text, with its byte-order mark.
std::string utf16_file(std::u16string_view text, bool big_endian)
{
	std::string bytes;
	std::u16string marked = u"\uFEFF";
	marked += text;
	for (char16_t u : marked) {
		const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
		bytes += big_endian ? high : low;
		bytes += big_endian ? low : high;
	}
	return bytes;
}

const encoded encodings[] = {
	{"UTF-8 with BOM", "\xEF\xBB\xBF# M\xC3\xA4rz\r\n1\r\n2 # x\r\n3\r\n"},
	{"UTF-16LE with BOM", utf16_file(u"# M\u00E4rz \U0001F600\r\n1\r\n2 # x\r\n3\r\n", false)},
	{"UTF-16BE with BOM", utf16_file(u"# M\u00E4rz \U0001F600\r\n1\r\n2 # x\r\n3\r\n", true)},
};

TEST(Reader, ByteOrderMarksAndUtf16)
{
	for (const encoded &e : encodings) {
		SCOPED_TRACE(e.name);
		tavro::reading r = tavro::read_text(e.bytes);
		ASSERT_TRUE(r) << tavro::describe(r.error(), "input");
		EXPECT_EQ(bits_of(*r), (std::vector<std::uint32_t>{ONE, TWO, THREE}));
	}
	// Errors name the line as in any text, and the field as read.
	tavro::reading r = tavro::read_text(utf16_file(u"1\nx4", false));
	ASSERT_FALSE(r);
	EXPECT_EQ(tavro::describe(r.error(), "d.txt"), "d.txt:2: not a number: \"x4\"");
	// A mark only counts at the very start: later it is text, and no blank.
	r = tavro::read_text("1\n\xEF\xBB\xBF" "2");
	ASSERT_FALSE(r);
	EXPECT_EQ(r.error().text, "\xEF\xBB\xBF" "2");
	// Without a mark, UTF-16 is not guessed at: its NUL bytes are not numbers.
	r = tavro::read_text(std::string("1\0", 2));
	ASSERT_FALSE(r);
	EXPECT_EQ(r.error().text, std::string("1\0", 2));
}

TEST(Reader, Utf16ToUtf8)
{
	struct conversion {
		std::string utf16le;  // code units, little-endian
		std::string utf8;
	};
	const conversion conversions[] = {
		{std::string("A\0", 2), "A"},
		{std::string("\xE4\0", 2), "\xC3\xA4"},                            // U+00E4
		{std::string("\xAC\x20", 2), "\xE2\x82\xAC"},                       // U+20AC
		{std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},          // U+1F600, a surrogate pair
		{std::string("\x3D\xD8" "1\0", 4), "\xEF\xBF\xBD" "1"},             // a high surrogate alone
		{std::string("\x00\xDE" "1\0", 4), "\xEF\xBF\xBD" "1"},             // a low surrogate alone
		{std::string("\x3D\xD8", 2), "\xEF\xBF\xBD"},                       // a high surrogate at the end
		{std::string("1\0" "2", 3), "1\xEF\xBF\xBD"},                        // an odd last byte
		{std::string("\0\0", 2), std::string("\0", 1)},
	};
	for (const conversion &c : conversions) {
		EXPECT_EQ(tavro::utf16_to_utf8(c.utf16le, false), c.utf8);
		std::string big = c.utf16le;
		for (std::size_t i = 0; i + 1 < big.size(); i += 2)
			std::swap(big[i], big[i + 1]);
		EXPECT_EQ(tavro::utf16_to_utf8(big, true), c.utf8);
	}
}

TEST(Reader, Binary32LittleEndian)
{
	const std::string bytes("\x00\x00\x80\x3F" "\x01\x00\xC0\xFF", 8);
	tavro::reading r = tavro::read_f32(bytes);
	ASSERT_TRUE(r);
	ASSERT_EQ(r->size(), 2u);
	EXPECT_EQ(std::bit_cast<std::uint32_t>((*r)[0]), 0x3F800000u);
	EXPECT_EQ(std::bit_cast<std::uint32_t>((*r)[1]), 0xFFC00001u);

	r = tavro::read_f32(bytes.substr(0, 7));
	ASSERT_FALSE(r);
	EXPECT_EQ(r.error().fault, tavro::read_fault::partial_value);
	EXPECT_EQ(r.error().size, 7u);
	EXPECT_TRUE(tavro::read_f32(""));
}

TEST(Reader, Messages)
{
	auto message = [](std::string_view input) { return tavro::describe(tavro::read_text(input).error(), "d.txt"); };
	EXPECT_EQ(message("1\nx4\n5"), "d.txt:2: not a number: \"x4\"");
	// Bytes one cannot see are escaped; letters, UTF-8 ones too, are not.
	EXPECT_EQ(message("1\x1a"), "d.txt:1: not a number: \"1\\x1A\"");
	EXPECT_EQ(message(std::string("1\0", 2)), "d.txt:1: not a number: \"1\\0\"");
	EXPECT_EQ(message("0.5\xA0"), "d.txt:1: not a number: \"0.5\\xA0\"");         // cp1252's no-break space
	EXPECT_EQ(message("0.5\xC2\xA0"), "d.txt:1: not a number: \"0.5\\xC2\\xA0\""); // UTF-8's
	EXPECT_EQ(message("1\x7F\xC3"), "d.txt:1: not a number: \"1\\x7F\\xC3\"");
	EXPECT_EQ(message("1\xE2\x80\x8B"), "d.txt:1: not a number: \"1\\xE2\\x80\\x8B\""); // a zero-width space
	EXPECT_EQ(message("1\xC0\x80"), "d.txt:1: not a number: \"1\\xC0\\x80\"");  // an overlong NUL
	EXPECT_EQ(message("Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5\n1"),
	          "d.txt:1: \"Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5\" looks like a header: use --header");
	EXPECT_EQ(message(std::string(61, '7') + "x"), "d.txt:1: not a number: \"" + std::string(60, '7') + "...\"");
	EXPECT_EQ(message(std::string(59, '7') + "x"), "d.txt:1: not a number: \"" + std::string(59, '7') + "x\"");
	// Cut at a letter's first byte, not inside it: the letter goes whole.
	EXPECT_EQ(message(std::string(59, '7') + "\xC3\xA9\xC3\xA9"),
	          "d.txt:1: not a number: \"" + std::string(59, '7') + "...\"");
	EXPECT_EQ(message("1,,3"), "d.txt:1: field 2 is empty (nothing between two commas)");
	EXPECT_EQ(message("1\n\n , 3"), "d.txt:3: field 1 is empty (the line starts with a comma)");
	// A refused line is echoed as it stands: its semicolons and commas
	// as they are, a tab as \t, a no-break space escaped, letters kept.
	EXPECT_EQ(message("a;b\tc\n1;2\t3\n4;5\t6"), "d.txt:1: \"a;b\\tc\" looks like a header: use --header, with "
	                                              "--column 2 to choose a column"); // at ";" "2\t3" holds two numbers, at tabs "1;2"
	EXPECT_EQ(message("1;2;3\n4;5;6"), "d.txt:1: \"1;2;3\" has more than one column: choose one with --column N");
	EXPECT_EQ(message("Gr\xC3\xB6\xC3\x9F" "e\xC2\xA0x\n1"),
	          "d.txt:1: \"Gr\xC3\xB6\xC3\x9F" "e\\xC2\\xA0x\" looks like a header: use --header");
	// A quoted header's names are their contents, in the message too.
	auto named = [](std::string_view input, std::string name) {
		return tavro::describe(tavro::read_text(input, {.header = true, .column_name = std::move(name)}).error(), "d.txt");
	};
	EXPECT_EQ(named("\"trial\",\"out\"\"come\"\n1,0.5", "x"),
	          "d.txt:1: no column named \"x\" in the header (\"trial\", \"out\"come\")");
	EXPECT_EQ(named("\"Gr\xC3\xB6\xC3\x9F" "e\";x\n1;0,5", "Gr\xC3\xB6sse"),
	          "d.txt:1: no column named \"Gr\xC3\xB6sse\" in the header (\"Gr\xC3\xB6\xC3\x9F" "e\", \"x\")");
	// What the file's line ends and marks say.
	EXPECT_EQ(named("trial,outcome\r1,0.5\r2,0.25\r", "x"),
	          "d.txt:1: no column named \"x\" in the header (\"trial\", \"outcome\") (lines end in a CR alone, as "
	          "Excel for Mac's \"CSV (Macintosh)\" ends them)");
	EXPECT_EQ(message("\xEF\xBB\xBF\xEF\xBB\xBFNA\n0.5"), "d.txt:1: a missing value, \"NA\", where a number should "
	          "be: a missing outcome is never left out (the file starts with two byte-order marks: a UTF-8 file with its "
	          "mark, converted again)");
	EXPECT_EQ(message("1\n1,234.50\n2"), "d.txt:2: \"1,234.50\" is written with a thousands separator, which "
	          "tavro-summary does not read: save the numbers without one (a format such as 0.00, not #,##0.00)");
	// tavro-conform --against reads lists alone: a table is refused without
	// naming the table options it has not.
	auto list_only = [](std::string_view input) {
		return tavro::describe(tavro::read_text(input).error(), "d.txt", true);
	};
	EXPECT_EQ(list_only("trial,outcome\n1,0.5\n2,0.25"), "d.txt:1: \"trial,outcome\" looks like a header: --against reads one "
	                                            "number a line: save the column of outcomes alone, without a header");
	EXPECT_EQ(list_only("1\t0.5"), "d.txt:1: \"1\\t0.5\" has more than one column: --against reads one number a "
	                              "line: save the column of outcomes alone, without a header");
	EXPECT_EQ(list_only("1\nx4"), "d.txt:2: not a number: \"x4\"");
	EXPECT_EQ(tavro::describe(tavro::read_f32("1234567").error(), "v.f32"),
	          "v.f32: 7 bytes is not a whole number of 4-byte binary32 values");
}

} // namespace
