#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "mathreport.h"

namespace {

struct caption_case {
	std::string_view path;
	std::string_view caption;
};

constexpr std::array caption_cases{
	caption_case{"D:\\Apps\\Host\\RUN.EXE", "RUN.EXE"},
	caption_case{"D:RUN.EXE", "RUN.EXE"},
	caption_case{"RUN.EXE", "RUN.EXE"},
	caption_case{"", ""},
	caption_case{"\\\\server\\share\\host.exe", "host.exe"},
	caption_case{"C:\\Apps\\", ""},
	caption_case{"C:\\odd:dir\\host.exe", "host.exe"}, // a backslash wins over a later colon
	caption_case{"C:\\dir\\a:b", "a:b"},
	caption_case{"A:B:host.exe", "host.exe"},          // no backslash: the last colon
	caption_case{"/usr/local/bin/host", "/usr/local/bin/host"},
};

// The whole table holds at compile time ...
constexpr bool table_holds()
{
	for (const caption_case &c : caption_cases)
		if (tavro::caption_rule(c.path) != c.caption)
			return false;
	return true;
}
static_assert(table_holds());

// ... and at run time, on paths the compiler cannot see.
TEST(CaptionRule, TakesWhatFollowsTheLastSeparator)
{
	for (const caption_case &c : caption_cases) {
		volatile std::size_t size = c.path.size();
		std::string path(c.path.data(), size);
		EXPECT_EQ(tavro::caption_rule(path), c.caption) << "path \"" << path << "\"";
	}
}

TEST(ErrorMessage, IsComposedFromTheFormat)
{
	char message[tavro::MESSAGE_SIZE];
	tavro::format_message(message, "sqrt", "DOMAIN");
	EXPECT_STREQ(message, "sqrt: DOMAIN error");
}

} // namespace
