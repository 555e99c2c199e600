// caption_rule PATH: the error box's caption for a program at PATH, by the
// library's own rule (tavro32_contract.h): the path as the library reads
// it, into PATH_SIZE bytes with the terminator, then caption_rule's cut.
// Built for the build machine when a tree is configured
// (cmake/CaptionRule.cmake), so that the tests ask the rule rather than
// spell it again.
#include <cstdio>
#include <string_view>

#include "tavro32_contract.h"

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fputs("usage: caption_rule PATH\n", stderr);
		return 2;
	}
	std::string_view path = argv[1];
	const std::string_view caption = tavro::caption_rule(path.substr(0, tavro::PATH_SIZE - 1));
	std::fwrite(caption.data(), 1, caption.size(), stdout);
	std::fputc('\n', stdout);
	return 0;
}
