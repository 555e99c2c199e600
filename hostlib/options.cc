/*
 * Walks a tool's arguments with one cursor: next() moves it, and value() and take() consume what
 * follows the option it stands on, so they are called only after a next() that returned true.
 * find() and help_or_version() scan from index 1 and leave the cursor alone.
 */
#include "hostlib/options.h"

namespace tavro {

int command_line::find(std::string_view option) const
{
	for (int i = 1; i < argc_ && std::string_view(argv_[i]) != "--"; i++)
		if (argv_[i] == option)
			return i;
	return 0;
}

std::optional<command_line::request> command_line::help_or_version(std::string_view mode) const
{
	int at = 0;
	for (int i = 1; i < argc_ && std::string_view(argv_[i]) != "--" && !at; i++)
		if (std::string_view a = argv_[i]; a == "--help" || a == "-h" || a == "--version")
			at = i;
	if (!at)
		return std::nullopt;
	const int mode_at = mode.empty() ? 0 : find(mode);
	request r{argv_[at], nullptr};
	for (int i = 1; i < argc_ && !r.beside; i++)
		if (i != at && i != mode_at)
			r.beside = argv_[i];
	return r;
}

bool command_line::next()
{
	// Only the first "--" is skipped; with options_ now false, a second one is an ordinary
	// argument.
	if (++i_ < argc_ && options_ && arg() == "--") {
		options_ = false;
		++i_;
	}
	return i_ < argc_;
}

std::optional<std::string_view> command_line::value(std::string_view option, bool empty_is_value)
{
	std::optional<std::string_view> v;
	if (arg() == option) {
		if (i_ + 1 < argc_)
			v = argv_[++i_];
	} else {
		// For "--column", "--column=3" gives substr(9), "3"; the caller has already matched the
		// option's name.
		v = arg().substr(option.size() + 1);
	}
	if (v && v->empty() && !empty_is_value)
		return std::nullopt;
	return v;
}

std::string takes_nothing_else(const command_line::request &r)
{
	return std::string(r.option) + " takes nothing else, not \"" + (r.beside ? r.beside : "") + "\"";
}

char **command_line::take(int n)
{
	if (i_ + n >= argc_)
		return nullptr;
	char **first = argv_ + i_ + 1;
	i_ += n;
	return first;
}

} // namespace tavro
