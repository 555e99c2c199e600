/*
 * Lets the rest of the program keep names, arguments and messages in UTF-8 on every platform. On
 * Windows text is converted to UTF-16 just before a wide system call, and arguments are converted
 * back on entry; elsewhere the bytes pass through unchanged. Console output is the special case,
 * since only a real Windows console takes the wide route.
 */
#include "hostlib/utf8_io.h"

#include <cstdarg>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tavro {

#ifdef _WIN32
std::wstring widen(std::string_view utf8)
{
	// The API rejects a zero length, so empty text returns early.
	if (utf8.empty())
		return {};
	// The first call only measures. With an explicit length no terminator is counted: "é" is two
	// bytes in and gives n = 1.
	const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
	std::wstring wide(static_cast<std::size_t>(n), L'\0');
	MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
	return wide;
}

std::string narrow(std::wstring_view wide)
{
	if (wide.empty())
		return {};
	const int n =
	    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
	std::string utf8(static_cast<std::size_t>(n), '\0');
	WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
	return utf8;
}

int with_utf8_arguments(int argc, wchar_t **wargv, int (*main_utf8)(int argc, char **argv))
{
	std::vector<std::string> args;
	for (int i = 0; i < argc; i++)
		args.push_back(narrow(wargv[i]));
	// Pointers are taken only once args is full, since a growing vector moves its strings and
	// would leave earlier pointers dangling.
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	return main_utf8(argc, argv.data());
}
#endif

std::FILE *open_file(const std::string &name, const char *mode)
{
#ifdef _WIN32
	return _wfopen(widen(name).c_str(), widen(mode).c_str());
#else
	return std::fopen(name.c_str(), mode);
#endif
}

bool is_folder(const std::string &name)
{
#ifdef _WIN32
	const DWORD attributes = GetFileAttributesW(widen(name).c_str());
	return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
	// open with O_DIRECTORY rather than stat: glibc 2.33 gave stat a new
	// symbol, newer than the tools' glibc floor (tools/glibc_floor.cc).
	const int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return false;
	close(fd);
	return true;
#endif
}

int print(std::FILE *stream, const char *format, ...)
{
	std::va_list args;
	va_start(args, format);
#ifdef _WIN32
	HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
	DWORD mode;
	// GetConsoleMode fails for a file or pipe, so redirected output falls through to vfprintf as
	// plain UTF-8.
	if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
		std::va_list size_args;
		// Measuring consumes a va_list, so it uses a copy and args stays fresh for the real
		// formatting.
		va_copy(size_args, args);
		const int n = std::vsnprintf(nullptr, 0, format, size_args);
		va_end(size_args);
		if (n < 0) {
			va_end(args);
			return n;
		}
		std::vector<char> text(static_cast<std::size_t>(n) + 1);
		std::vsnprintf(text.data(), text.size(), format, args);
		va_end(args);
		std::fflush(stream); // what went before through stdio first
		const std::wstring wide = widen(std::string_view(text.data(), static_cast<std::size_t>(n)));
		DWORD written = 0;
		if (!wide.empty() && !WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
			return -1;
		// Counts UTF-8 bytes, as vfprintf does, not the UTF-16 units written.
		return n;
	}
#endif
	const int n = std::vfprintf(stream, format, args);
	va_end(args);
	return n;
}

} // namespace tavro
