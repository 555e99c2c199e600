/*
 * Walks argv by an index that next, value and take share: next steps to an argument, then value or
 * take moves on past what belongs to it.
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

bool command_line::next(bool dashes)
{
	// The first "--" is skipped and ends the options, so a later one is an argument.
	if (++i_ < argc_ && dashes && options_ && arg() == "--") {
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
		v = arg().substr(option.size() + 1);
	}
	if (v && v->empty() && !empty_is_value)
		return std::nullopt;
	return v;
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
