// The error box of the i586 run (run_cases.cc), in place of the library's
// own: it counts the boxes and keeps the last message.
#include <string>

#include "mathreport.h"

namespace tavro {

int boxes_shown;
std::string last_message;

void error_box(const char *message) noexcept
{
	boxes_shown++;
	last_message = message;
}

} // namespace tavro
