/*
 * Tells what a file is from its attributes and a few header bytes, without having the loader map
 * it. Both public functions rely on read_kind, which opens the file afresh on each call and
 * reports machine 0 when it finds no PE header. The problem check looks at the attributes first,
 * so a missing path or a folder gets its own wording before any open is tried.
 */
#include "dll_file.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

// The loader's own words for an error, without the line end Windows adds.
std::string system_words(DWORD error)
{
	char buf[256] = "";
	DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buf,
	                         sizeof buf, nullptr);
	std::string words(buf, n);
	// Turns "Access is denied.\r\n" into "Access is denied", so the words fit inside a longer
	// line. A failed FormatMessageA returns 0, which leaves the string empty and leads to the
	// numeric fallback below.
	while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
		words.pop_back();
	if (words.empty())
		words = "Windows error " + std::to_string(error);
	return words;
}

// The COFF machine of a PE image (0 when the file is none), and whether
// it could be opened: reads the DOS header, the PE signature and the
// machine field only.
struct image_kind {
	bool opened = false;
	DWORD open_error = 0;
	std::uint16_t machine = 0;
};

image_kind read_kind(const std::string &path)
{
	image_kind k;
	HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (h == INVALID_HANDLE_VALUE) {
		k.open_error = GetLastError();
		return k;
	}
	k.opened = true;
	// A short read counts as failure, so a file under 64 bytes never passes as an image.
	auto read_at = [&](LONG at, void *into, DWORD size) {
		DWORD got = 0;
		return SetFilePointer(h, at, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
		       ReadFile(h, into, size, &got, nullptr) && got == size;
	};
	unsigned char dos[64];
	unsigned char pe[6];
	if (read_at(0, dos, sizeof dos) && dos[0] == 'M' && dos[1] == 'Z') {
		std::uint32_t lfanew;
		std::memcpy(&lfanew, dos + 0x3C, sizeof lfanew);
		// The bound keeps the offset positive once cast to LONG. The machine is stored low byte
		// first: 64 86 gives 0x8664, which is x64.
		if (lfanew < 0x10000000u && read_at((LONG)lfanew, pe, sizeof pe) && std::memcmp(pe, "PE\0\0", 4) == 0)
			k.machine = (std::uint16_t)(pe[4] | pe[5] << 8);
	}
	CloseHandle(h);
	return k;
}

} // namespace

std::string dll_file_problem(const std::string &path)
{
	const std::string cannot = "cannot load " + path + ": ";
	const DWORD attributes = GetFileAttributesA(path.c_str());
	if (attributes == INVALID_FILE_ATTRIBUTES) {
		const DWORD error = GetLastError();
		if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
			return cannot + "there is no such file";
		return cannot + system_words(error);
	}
	// Tested before the open, because CreateFileA without backup semantics fails on a folder and
	// the message would then call it an unreadable file.
	if (attributes & FILE_ATTRIBUTE_DIRECTORY)
		return cannot + "it is a folder, not a DLL";
	const image_kind k = read_kind(path);
	if (!k.opened)
		return cannot + "the file cannot be read (" + system_words(k.open_error) + ")";
	if (k.machine == 0)
		return cannot + "it is not a Windows DLL";
	return "";
}

int dll_file_bits(const std::string &path)
{
	const image_kind k = read_kind(path);
	if (!k.opened || k.machine == 0)
		return 0;
	return k.machine == IMAGE_FILE_MACHINE_I386 ? 32 : k.machine == IMAGE_FILE_MACHINE_AMD64 ? 64 : -1;
}
