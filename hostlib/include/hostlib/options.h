/*
 * Reading a tool's command line, as every tool of ours reads it: options
 * first, each alone, OPTION VALUE or OPTION=VALUE; "--" ends them, and
 * what follows is an operand whatever it looks like; "-" alone is an
 * operand (standard input). Each tool keeps its own options and its own
 * words for what is wrong with them.
 */
#ifndef TAVRO_OPTIONS_H
#define TAVRO_OPTIONS_H

#include <optional>
#include <string_view>

namespace tavro {

class command_line {
public:
	command_line(int argc, char **argv) : argc_(argc), argv_(argv) {}

	int argc() const { return argc_; }
	char **argv() const { return argv_; }

	/* Where the option first stands before any "--" (its index in argv),
	   or 0 when it does not. */
	int find(std::string_view option) const;

	/* Moves to the next argument; false when there is none. A "--" while
	   options are read ends them and is passed over, unless dashes is
	   false (a tool that reads "--" as any other argument). */
	bool next(bool dashes = true);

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

} // namespace tavro

#endif
