/*
 * Reading a tool's command line, as every tool of ours reads it: options
 * first, each alone, OPTION VALUE or OPTION=VALUE; "--" ends them, and
 * what follows is an operand whatever it looks like; "-" alone is an
 * operand (standard input). --help, -h and --version are read wherever
 * they stand before "--", and stand alone: beside anything else they are
 * refused, in the same words by every tool (takes_nothing_else). Each
 * tool keeps its own options and its own words for what is wrong with
 * them.
 */
#ifndef TAVRO_OPTIONS_H
#define TAVRO_OPTIONS_H

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tavro {

class command_line {
public:
	command_line(int argc, char **argv) : argc_(argc), argv_(argv) {}

	int argc() const { return argc_; }
	char **argv() const { return argv_; }

	/* Where the option first stands before any "--" (its index in argv),
	   or 0 when it does not. */
	int find(std::string_view option) const;

	/* --help, -h or --version, the first of them before any "--", as it
	   is written; and the first other argument (nullptr when there is
	   none), but for `mode`: an option that says which help or version is
	   asked for (tavro-conform --against --help). */
	struct request {
		std::string_view option;
		const char *beside;
	};
	std::optional<request> help_or_version(std::string_view mode = {}) const;

	/* Moves to the next argument; false when there is none. A "--" while
	   options are read ends them and is passed over. */
	bool next();

	/* The argument moved to, and where it stands in argv. */
	std::string_view arg() const { return argv_[i_]; }
	const char *c_arg() const { return argv_[i_]; }
	int index() const { return i_; }

	/* An option: before "--", a '-' and more. */
	bool option() const { return options_ && arg().size() > 1 && arg()[0] == '-'; }
	/* This option, alone. */
	bool is(std::string_view option) const { return options_ && arg() == option; }
	/* This option, alone or as OPTION=VALUE. */
	bool names(std::string_view option) const
	{
		return options_ && (arg() == option || (arg().size() > option.size() && arg().starts_with(option) &&
		                                        arg()[option.size()] == '='));
	}

	/* The value of the option names() found: what follows its '=', or the
	   next argument, which it takes. Nothing when there is none, or when
	   it is empty and empty values are not (empty_is_value false). The
	   value ends where its argument ends (it is a C string). */
	std::optional<std::string_view> value(std::string_view option, bool empty_is_value = true);

	/* The next n arguments as they are, taken; nullptr when fewer are left. */
	char **take(int n);

private:
	int argc_;
	char **argv_;
	int i_ = 0;
	bool options_ = true;
};

/* --help or --version that does not stand alone, in the words every tool
   refuses it with: "--help takes nothing else, not "FILE"". */
std::string takes_nothing_else(const command_line::request &r);

/* A whole number of type T, in decimal or, after 0x, in hex: "30", "0x1E".
   Nothing when the text is anything else or out of T's range. */
template <typename T> std::optional<T> parse_number(std::string_view text)
{
	int base = 10;
	if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
		text.remove_prefix(2);
		base = 16;
	}
	T value;
	auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
	if (ec != std::errc() || end != text.data() + text.size() || text.empty())
		return std::nullopt;
	return value;
}

} // namespace tavro

#endif
