// The box's caption without Windows: the caption rule applied to the path
// of the process's executable, or FALLBACK_CAPTION where the path cannot be
// read. For every box told on a POSIX system (the library's, and the one an
// embedding such as the R package puts in its place).
#ifndef TAVRO32_POSIX_CAPTION_H
#define TAVRO32_POSIX_CAPTION_H

#include <cstddef>
#include <string_view>

#include <unistd.h>

#include "tavro32_contract.h"

namespace tavro {

// The caption, in path (which holds the executable's path, terminated);
// at most PATH_SIZE - 1 characters of it are read, as on Windows.
inline std::string_view executable_caption(char (&path)[PATH_SIZE]) noexcept
{
	ssize_t length = readlink("/proc/self/exe", path, PATH_SIZE - 1);
	if (length < 0)
		length = 0;
	path[length] = '\0';
	return length ? caption_rule({path, static_cast<std::size_t>(length)}) : std::string_view{FALLBACK_CAPTION};
}

} // namespace tavro

#endif
