#include "hostlib/dll_file.h"

#include <windows.h>

#include <iterator>
#include <vector>

#include "hostlib/utf8_io.h"
#include "tavro32_version.h"

namespace tavro {

namespace {

// The loader's own words for an error, without the line end Windows adds.
std::string system_words(DWORD error)
{
	char buf[256] = "";
	DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buf,
	                         sizeof buf, nullptr);
	// FormatMessageA returns 0 when it has no text for the error; words is then empty and the
	// number is given below.
	std::string words(buf, n);
	while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
		words.pop_back();
	if (words.empty())
		words = "Windows error " + std::to_string(error);
	return words;
}

// Why a file that cannot be opened for reading cannot: asked only then.
std::string unopened(const std::string &path, DWORD open_error)
{
	const DWORD attributes = GetFileAttributesW(widen(path).c_str());
	if (attributes == INVALID_FILE_ATTRIBUTES) {
		const DWORD error = GetLastError();
		if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
			return "there is no such file";
		return system_words(error);
	}
	if (attributes & FILE_ATTRIBUTE_DIRECTORY)
		return "it is a folder, not a DLL";
	return "the file cannot be read (" + system_words(open_error) + ")";
}

// What a PE image is when it is not a DLL this process can load: "a 32-bit
// DLL" (or 64-bit), "an ARM64 DLL, for ARM64 hosts", "a DLL for machine
// 0x1234, neither i386 nor x64"; "" when it is of this process's kind.
std::string other_kind(const pe_file &pe)
{
	const int bits = pe.bits();
	if (bits == static_cast<int>(sizeof(void *) * 8))
		return "";
	if (bits > 0)
		return "a " + std::to_string(bits) + "-bit DLL";
	const std::string machine = pe_machine_name(pe.machine());
	return machine.starts_with("machine") ? "a DLL for " + machine + ", neither i386 nor x64"
	                                      : "an " + machine + " DLL, for " + machine + " hosts";
}

} // namespace

std::optional<file_identity> identity_of(const std::string &path)
{
	HANDLE h = CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (h == INVALID_HANDLE_VALUE)
		return std::nullopt;
	BY_HANDLE_FILE_INFORMATION info;
	bool ok = GetFileInformationByHandle(h, &info);
	CloseHandle(h);
	if (!ok)
		return std::nullopt;
	return file_identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

result<dll_file> read_dll(const std::string &path, const std::string &name, dll_use use)
{
	const std::string cannot = "cannot load " + path + ": ";
	HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (h == INVALID_HANDLE_VALUE) {
		const DWORD error = GetLastError();
		return failure{cannot + unopened(path, error)};
	}
	dll_file dll;
	dll.path = path;
	BY_HANDLE_FILE_INFORMATION info;
	if (!GetFileInformationByHandle(h, &info)) {
		const DWORD error = GetLastError();
		CloseHandle(h);
		return failure{"cannot load " + path + ": Windows error " + std::to_string(error)};
	}
	dll.identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
	std::vector<uint8_t> bytes;
	uint8_t chunk[65536];
	DWORD got = 0;
	BOOL read = TRUE;
	// The first page says whether it is a PE image at all (pe_file reads
	// the machine there): a file that is not one is refused with no more
	// read, so that a data file of gigabytes named by mistake is not
	// read whole into memory to be told so.
	bool looked = false;
	while ((read = ReadFile(h, chunk, sizeof chunk, &got, nullptr)) && got > 0) {
		bytes.insert(bytes.end(), chunk, chunk + got);
		if (!looked && bytes.size() >= 4096) {
			looked = true;
			if (pe_file(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4096)).bits() == 0)
				break;
		}
	}
	const DWORD error = GetLastError();
	CloseHandle(h);
	if (!read)
		return failure{cannot + "the file cannot be read (" + system_words(error) + ")"};
	dll.pe = pe_file(std::move(bytes));
	if (dll.pe.bits() == 0)
		return failure{cannot + "it is not a Windows DLL"};

	const std::string what = other_kind(dll.pe);
	if (what.empty())
		return dll;
	const int bits = dll.pe.bits(), own_bits = static_cast<int>(sizeof(void *) * 8);
	const std::string release = "tavro32-" TAVRO32_VERSION "-win";
	if (use == dll_use::loading)
		return failure{name + " is " + what + "; this tavro-summary.exe is " + std::to_string(own_bits) +
		               "-bit: use the one in " + release + std::to_string(bits < 0 ? own_bits : bits)};
	if (bits < 0)
		return failure{name + " is " + what + "; this tavro-conform.exe checks " + std::to_string(own_bits) + "-bit DLLs"};
	return failure{name + " is " + what + " and this tavro-conform.exe checks " + std::to_string(own_bits) +
	               "-bit ones: use the " + std::to_string(bits) + "-bit tavro-conform.exe (" + release +
	               std::to_string(bits) + ")"};
}

std::string full_path(const std::string &path)
{
	std::vector<wchar_t> full(32768);
	const DWORD n = GetFullPathNameW(widen(path).c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
	return n > 0 && n < full.size() ? narrow(std::wstring_view(full.data(), n)) : path;
}

} // namespace tavro
