// Paths and console text as UTF-8 on every platform. On Windows the tools
// take their arguments wide (wmain) and hold every name as UTF-8; these
// turn a name back into UTF-16 for the wide functions (_wfopen,
// LoadLibraryW, ...), and print text to a console with WriteConsoleW, so
// that a name outside the ANSI code page (Łódź, Ωμέγα, 中文) is found and
// shown as it is. Written to a pipe or a file, the text is UTF-8. On Linux
// they are the plain functions.
#ifndef TAVRO_UTF8_IO_H
#define TAVRO_UTF8_IO_H

#include <cstdio>
#include <string>
#include <string_view>

namespace tavro {

#ifdef _WIN32
// UTF-8 to UTF-16 and back; a byte of no UTF-8 character becomes U+FFFD.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);
#endif

#ifdef _WIN32
// A tool's wmain: main_utf8 with the arguments as UTF-8.
int with_utf8_arguments(int argc, wchar_t **wargv, int (*main_utf8)(int argc, char **argv));
#endif

// fopen with a UTF-8 name.
std::FILE *open_file(const std::string &name, const char *mode);

// Whether the UTF-8 name is a folder.
bool is_folder(const std::string &name);

// printf to stream; a console (Windows) is written with WriteConsoleW.
// Returns what vfprintf would: a negative value on an error.
#ifdef _WIN32
int print(std::FILE *stream, const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
int print(std::FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
#endif

} // namespace tavro

#endif
