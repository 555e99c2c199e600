// What a file named as a DLL is, read before Windows is asked to load it:
// so that a tool says in words why it will not load (no such file, a
// folder, a file that cannot be read, no Windows DLL, the other
// architecture) rather than with the loader's error number. Windows only.
#ifndef TAVRO_DLL_FILE_H
#define TAVRO_DLL_FILE_H

#include <string>

namespace tavro {

// "cannot load PATH: ..." when the file is missing, a folder, cannot be
// read or is no Windows image; "" when it is a PE image, for the caller's
// further checks (pe_file_bits in pe.h tells its kind) and the loader.
std::string dll_file_problem(const std::string &path);

} // namespace tavro

#endif
