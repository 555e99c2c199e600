// A file named as a DLL, read once before Windows is asked to load it: so
// that a tool says in words why it will not load (no such file, a folder,
// a file that cannot be read, no Windows DLL, the other architecture)
// rather than with the loader's error number, and asks everything else of
// the one reading (pe.h's pe_file). Windows only.
#ifndef TAVRO_DLL_FILE_H
#define TAVRO_DLL_FILE_H

#include <cstdint>
#include <optional>
#include <string>

#include "hostlib/pe.h"
#include "hostlib/result.h"

namespace tavro {

// A file's identity: the volume and the file index, the same under any path
// that names it (a relative path, another case, a hard link, a link).
struct file_identity {
	uint32_t volume = 0, high = 0, low = 0;
	bool operator==(const file_identity &) const = default;
};

// The identity of the file at path, opened without asking to read it;
// nothing when it cannot be opened at all.
std::optional<file_identity> identity_of(const std::string &path);

struct dll_file {
	std::string path; // the file read, for the loader to load
	file_identity identity;
	pe_file pe;
};

// Who asks: tavro-summary loads a DLL to call it, tavro-conform checks one.
// Each says of a DLL of the other architecture which of its builds to use.
enum class dll_use { loading, checking };

// The DLL at path, read once, whole, from one open; or in one line why
// this process will not load it: "cannot load PATH: ..." when it is
// missing, a folder, cannot be read or is no Windows image; "NAME is a
// 32-bit DLL ..." (or 64-bit, ARM64, another machine) when it is of
// another kind than this process, with the build to use instead. NAME is
// the DLL as the user named it, PATH the file read.
result<dll_file> read_dll(const std::string &path, const std::string &name, dll_use use);

// The path made whole (as it stands when it cannot be): the file read and
// the module loaded are then the same, where a bare name would let the
// loader look beside the program first.
std::string full_path(const std::string &path);

} // namespace tavro

#endif
