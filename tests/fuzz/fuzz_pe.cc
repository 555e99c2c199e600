/*
 * libFuzzer target for the PE reader (hostlib/pe.h), which reads the files
 * users hand the tools (tavro-conform, tavro-summary --library, check-dll):
 * any bytes, as a file, must never crash it or make it read outside what it
 * was given (AddressSanitizer watches), and every refusal must be one line
 * that says something. The file is laid out as the loader would
 * (load_image_file), then its exports and its facts read, as tavro-conform
 * and check-dll read them.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "hostlib/pe.h"

using namespace tavro;

namespace {

[[noreturn]] void bad_refusal(const char *what, const std::string &error)
{
	std::fprintf(stderr, "%s refused with no clear line: \"%s\"\n", what, error.c_str());
	std::abort();
}

void check_refusal(const char *what, const std::string &error)
{
	if (error.empty() || error.find('\n') != std::string::npos)
		bad_refusal(what, error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	// The reader reads files by name: the input is one, in memory.
	static const int fd = memfd_create("pe-input", 0);
	static const std::string path = "/proc/self/fd/" + std::to_string(fd);
	if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
		std::abort();

	const int bits = pe_file_bits(path.c_str());
	if (bits != 0 && bits != 32 && bits != 64 && bits != -1)
		std::abort();
	std::vector<std::uint8_t> image;
	std::string error;
	if (!load_image_file(path.c_str(), image, error)) {
		check_refusal("load_image_file", error);
		return 0;
	}
	pe_exports exports;
	error.clear();
	if (!read_exports(image.data(), exports, error))
		check_refusal("read_exports", error);
	pe_facts_reading facts = read_facts(image);
	if (!facts.error.empty())
		check_refusal("read_facts", facts.error);
	return 0;
}
