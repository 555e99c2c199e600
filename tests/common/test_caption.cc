#include <gtest/gtest.h>

extern "C" {
#include "mathreport.h"
}

namespace {

struct caption_case {
	const char *path;
	const char *caption;
};

TEST(CaptionRule, TakesWhatFollowsTheLastSeparator)
{
	const caption_case cases[] = {
		{"D:\\Apps\\Host\\RUN.EXE", "RUN.EXE"},
		{"D:RUN.EXE", "RUN.EXE"},
		{"RUN.EXE", "RUN.EXE"},
		{"", ""},
		{"\\\\server\\share\\host.exe", "host.exe"},
		{"C:\\Apps\\", ""},
		{"C:\\odd:dir\\host.exe", "host.exe"}, // a backslash wins over a later colon
		{"C:\\dir\\a:b", "a:b"},
		{"A:B:host.exe", "host.exe"},          // no backslash: the last colon
		{"/usr/local/bin/host", "/usr/local/bin/host"},
	};
	for (const caption_case &c : cases)
		EXPECT_STREQ(tavro_caption_rule(c.path), c.caption) << "path \"" << c.path << "\"";
}

TEST(ErrorMessage, IsComposedFromTheFormat)
{
	char message[TAVRO_MESSAGE_SIZE];
	tavro_format_message(message, "sqrt", "DOMAIN");
	EXPECT_STREQ(message, "sqrt: DOMAIN error");
}

} // namespace
