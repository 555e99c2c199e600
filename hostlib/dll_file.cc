/*
 * Puts into words why a DLL path will not load, from file attributes, a trial open and the PE
 * headers, without running the DLL's code. dll_file_problem settles whether there is a readable PE
 * image at all; other_kind_of_dll compares its kind with this process. Both return an empty string
 * when they have nothing to report.
 */
#include "hostlib/dll_file.h"

#include <windows.h>

#include "hostlib/pe.h"
#include "hostlib/utf8_io.h"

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

} // namespace

std::string dll_file_problem(const std::string &path)
{
	const std::string cannot = "cannot load " + path + ": ";
	const DWORD attributes = GetFileAttributesW(tavro::widen(path).c_str());
	if (attributes == INVALID_FILE_ATTRIBUTES) {
		const DWORD error = GetLastError();
		if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
			return cannot + "there is no such file";
		return cannot + system_words(error);
	}
	if (attributes & FILE_ATTRIBUTE_DIRECTORY)
		return cannot + "it is a folder, not a DLL";
	// A trial open for reading, closed at once. Sharing everything keeps a file others hold open
	// from being refused on our account.
	HANDLE h = CreateFileW(tavro::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (h == INVALID_HANDLE_VALUE)
		return cannot + "the file cannot be read (" + system_words(GetLastError()) + ")";
	CloseHandle(h);
	// Only 0 is refused here. An image for another machine gives -1 and passes, for
	// other_kind_of_dll to describe.
	if (pe_file_bits(path.c_str()) == 0)
		return cannot + "it is not a Windows DLL";
	return "";
}

std::string other_kind_of_dll(const std::string &path, int &bits)
{
	bits = pe_file_bits(path.c_str());
	if (bits == 0 || bits == static_cast<int>(sizeof(void *) * 8))
		return "";
	if (bits > 0)
		return "a " + std::to_string(bits) + "-bit DLL";
	const std::string machine = pe_machine_name(pe_file_machine(path.c_str()));
	return machine.starts_with("machine") ? "a DLL for " + machine + ", neither i386 nor x64"
	                                      : "an " + machine + " DLL, for " + machine + " hosts";
}

} // namespace tavro
