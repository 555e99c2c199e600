/*
 * Reads a whole file, or standard input for "-", into memory and passes the bytes to read_f32 or
 * read_text. Whatever fails, the caller gets one message that starts with the source's name.
 */
#include "hostlib/read_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "hostlib/reader.h"
#include "hostlib/utf8_io.h"

namespace tavro {

result<std::vector<float>> read_file(const std::string &file, bool f32, const text_layout &layout, bool list_only)
{
	const bool is_stdin = file == "-";
	const std::string name = is_stdin ? "<stdin>" : file;
	std::FILE *in = stdin;
	if (is_stdin) {
#ifdef _WIN32
		// Text mode would turn CR LF into LF and stop at a Ctrl-Z byte, spoiling binary32 input.
		_setmode(_fileno(stdin), _O_BINARY);
#endif
	} else if (is_folder(file)) {
		// Windows would say "Permission denied", Linux "Is a directory" at the first read.
		return failure{name + ": cannot open: it is a folder, not a file"};
	} else if (!(in = open_file(file, "rb"))) {
		return failure{name + ": cannot open: " + std::strerror(errno)};
	}
	std::string bytes;
	char buf[65536];
	std::size_t got;
	while ((got = std::fread(buf, 1, sizeof buf, in)) > 0)
		bytes.append(buf, got);
	std::string error;
	// Worded before fclose, which may change errno.
	if (std::ferror(in))
		error = name + ": cannot read: " + std::strerror(errno);
	// stdin was not opened here, so it stays open.
	if (!is_stdin)
		std::fclose(in);
	if (!error.empty())
		return failure{error};
	reading read = f32 ? read_f32(bytes) : read_text(bytes, layout);
	if (!read)
		return failure{describe(read.error(), name, list_only)};
	return std::move(*read);
}

} // namespace tavro
