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

// What a PE image is when it is not a DLL this process can load: "a 32-bit
// DLL" (or 64-bit), "an ARM64 DLL, for ARM64 hosts", "a DLL for machine
// 0x1234, neither i386 nor x64"; "" when it is of this process's kind, or
// no PE image at all (which dll_file_problem names). bits is then its
// kind's, 32 or 64, or -1 for another machine. Each tool finishes the
// sentence with the one to use instead.
std::string other_kind_of_dll(const std::string &path, int &bits);

} // namespace tavro

#endif
