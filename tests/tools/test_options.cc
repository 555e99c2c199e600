// The command-line grammar both tools share (hostlib/options.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/options.h"

using namespace tavro;

namespace {

// argv as main receives it, the tool's name first.
struct arguments {
	std::vector<std::string> words;
	// These pointers go into the strings of words, so words must stay unchanged once this is
	// filled, and a copy of the struct would still point at the original's strings.
	std::vector<char *> argv;

	arguments(std::initializer_list<const char *> args) : words(args.begin(), args.end())
	{
		// The name goes in before any pointer is taken, because inserting at the front moves the
		// strings.
		words.insert(words.begin(), "tool");
		for (std::string &w : words)
			argv.push_back(w.data());
		argv.push_back(nullptr);
	}
	command_line line() { return command_line(static_cast<int>(words.size()), argv.data()); }
};

// Each argument as the tool's loop sees it: "=NAME" for an option, "NAME"
// for an operand.
std::string walk(arguments &a)
{
	std::string seen;
	for (command_line cl = a.line(); cl.next();)
		seen += (seen.empty() ? "" : " ") + std::string(cl.option() ? "=" : "") + std::string(cl.arg());
	return seen;
}

TEST(CommandLine, DashesEndTheOptionsAndADashIsAnOperand)
{
	struct line {
		arguments args;
		const char *seen;
	};
	// The first "--" is swallowed and whatever follows it is an operand, so in the second row the
	// later "--json", "-" and "--" all come back without the "=" mark.
	line lines[] = {
		{{"--json", "-", "data.txt"}, "=--json - data.txt"},
		{{"--json", "--", "--json", "-", "--"}, "=--json --json - --"},
		{{"--", "-x.dll"}, "-x.dll"},
		{{"a.dll", "--", "b.dll"}, "a.dll b.dll"},
		{{"--"}, ""},
	};
	for (line &l : lines) {
		SCOPED_TRACE(l.seen);
		EXPECT_EQ(walk(l.args), l.seen);
	}
}

TEST(CommandLine, HelpAndVersionWhereverTheyStand)
{
	struct line {
		arguments args;
		const char *mode;
		std::optional<std::string> option, beside; // nothing: no request
	};
	// The first request met is the option, and the first other argument, before or after it, is
	// beside. The mode itself does not count as other: "--against --help" has nothing beside it
	// when the mode is --against, but has "--against" beside it when the mode is empty.
	line lines[] = {
		{{"--help"}, "", "--help", std::nullopt},
		{{"-h"}, "", "-h", std::nullopt},
		{{"--version"}, "", "--version", std::nullopt},
		{{"data.txt", "--help"}, "", "--help", "data.txt"},
		{{"--json", "-h"}, "", "-h", "--json"},
		{{"--version", "extra"}, "", "--version", "extra"},
		{{"--help", "--version"}, "", "--help", "--version"},
		{{"--version", "-h"}, "", "--version", "-h"},
		{{"--help", "--"}, "", "--help", "--"},
		// After "--" it is an operand, a file of that name.
		{{"--", "--help"}, "", std::nullopt, std::nullopt},
		{{"--json", "--", "-h"}, "", std::nullopt, std::nullopt},
		// The mode's help, and the mode's help beside other arguments.
		{{"--against", "--help"}, "--against", "--help", std::nullopt},
		{{"--help", "--against"}, "--against", "--help", std::nullopt},
		{{"--against", "a.dll", "b.dll", "--help"}, "--against", "--help", "a.dll"},
		{{"--against", "--help"}, "", "--help", "--against"},
		{{"--json", "data.txt"}, "", std::nullopt, std::nullopt},
	};
	for (line &l : lines) {
		const std::optional<command_line::request> r = l.args.line().help_or_version(l.mode);
		SCOPED_TRACE(l.args.words.size() > 1 ? l.args.words[1] : "");
		// The assertion ends the test on a disagreement, so past the check below both optionals
		// hold a value and can be dereferenced.
		ASSERT_EQ(r.has_value(), l.option.has_value());
		if (!r)
			continue;
		EXPECT_EQ(r->option, *l.option);
		EXPECT_EQ(r->beside ? std::optional<std::string>(r->beside) : std::nullopt, l.beside);
	}
}

TEST(CommandLine, OneRefusalBesideOtherArguments)
{
	arguments a{"data.txt", "--help"};
	EXPECT_EQ(takes_nothing_else(*a.line().help_or_version()), "--help takes nothing else, not \"data.txt\"");
	arguments b{"-h", "--json"};
	EXPECT_EQ(takes_nothing_else(*b.line().help_or_version()), "-h takes nothing else, not \"--json\"");
}

// An option is found before "--" only: tavro-conform -- --against x y
// checks a DLL named --against.
TEST(CommandLine, FindsOptionsBeforeDashesOnly)
{
	arguments a{"x.dll", "--against", "--", "--json"};
	// The result is an index into argv: the tool's name is 0 and x.dll 1, so --against is 2. That
	// leaves 0 free to mean not found.
	EXPECT_EQ(a.line().find("--against"), 2);
	EXPECT_EQ(a.line().find("--json"), 0);
	arguments b{"--", "--against", "a.dll", "b.dll"};
	EXPECT_EQ(b.line().find("--against"), 0);
}

TEST(CommandLine, Values)
{
	struct line {
		arguments args;
		bool empty_is_value;
		std::optional<std::string> value;
		const char *after; // what the loop sees next, or "" at the end
	};
	// A separate value is consumed even when it is refused: "--column" with an empty word and
	// empty_is_value false gives no value, yet the loop goes on at "x". The word after the option
	// is taken whatever it looks like, so in the last row "--json" becomes the value.
	line lines[] = {
		{{"--column", "2", "x"}, true, "2", "x"},
		{{"--column=2", "x"}, true, "2", "x"},
		{{"--column=", "x"}, true, "", "x"},
		{{"--column=", "x"}, false, std::nullopt, "x"},
		{{"--column", "", "x"}, false, std::nullopt, "x"},
		{{"--column"}, true, std::nullopt, ""},
		{{"--column", "--json"}, true, "--json", ""},
	};
	for (line &l : lines) {
		SCOPED_TRACE(l.args.words[1]);
		command_line cl = l.args.line();
		ASSERT_TRUE(cl.next());
		ASSERT_TRUE(cl.names("--column"));
		EXPECT_EQ(cl.value("--column", l.empty_is_value), l.value);
		EXPECT_EQ(cl.next() ? std::string(cl.arg()) : "", l.after);
	}
	// A shared prefix is not enough: the name has to end where the argument ends or at "=".
	arguments other{"--columns=2", "--column2"};
	command_line cl = other.line();
	ASSERT_TRUE(cl.next());
	EXPECT_FALSE(cl.names("--column"));
	ASSERT_TRUE(cl.next());
	EXPECT_FALSE(cl.names("--column"));
}

TEST(CommandLine, TakesArgumentsAsTheyAre)
{
	arguments a{"--against", "-a.dll", "--", "x"};
	command_line cl = a.line();
	ASSERT_TRUE(cl.next());
	// The next two words are handed over without being read as options, so the "--" in the pair is
	// a plain value and the walk resumes at "x".
	char **pair = cl.take(2);
	ASSERT_NE(pair, nullptr);
	EXPECT_STREQ(pair[0], "-a.dll");
	EXPECT_STREQ(pair[1], "--");
	EXPECT_TRUE(cl.next());
	EXPECT_EQ(cl.arg(), "x");
	EXPECT_EQ(cl.take(1), nullptr);
}

TEST(ParseNumber, DecimalAndHexInRange)
{
	EXPECT_EQ(parse_number<std::uint32_t>("30"), 30u);
	EXPECT_EQ(parse_number<std::uint32_t>("0x1E"), 30u);
	EXPECT_EQ(parse_number<std::uint32_t>("0X1e"), 30u);
	EXPECT_EQ(parse_number<std::uint32_t>("007"), 7u);
	EXPECT_EQ(parse_number<std::uint32_t>("4294967295"), 4294967295u);
	EXPECT_EQ(parse_number<std::int32_t>("-5"), -5);
	EXPECT_EQ(parse_number<std::uint64_t>("18446744073709551615"), UINT64_MAX);
	// 4294967296 and 0x100000000 are one past the largest 32-bit value; the others have no digits,
	// or a character before or after them that is not part of an unsigned number.
	for (const char *bad : {"", "0x", "-1", "+1", "1 ", " 1", "1e3", "4294967296", "0x100000000", "ten"}) {
		SCOPED_TRACE(bad);
		EXPECT_EQ(parse_number<std::uint32_t>(bad), std::nullopt);
	}
}

} // namespace
