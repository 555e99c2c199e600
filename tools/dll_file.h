// What a file named as a DLL is, read before Windows is asked to load it:
// so that a tool says in words why it will not load (no such file, a
// folder, a file that cannot be read, no Windows DLL, the other
// architecture) rather than with the loader's error number. Windows only.
#ifndef TAVRO_DLL_FILE_H
#define TAVRO_DLL_FILE_H

#include <string>

// "cannot load PATH: ..." when the file is missing, a folder, cannot be
// read or is no Windows image; "" when it is a PE image, for the caller's
// further checks and the loader.
std::string dll_file_problem(const std::string &path);

// 32 for an i386 image, 64 for an x64 one, -1 for another machine, 0 when
// the file cannot be read or is no PE image.
int dll_file_bits(const std::string &path);

#endif
