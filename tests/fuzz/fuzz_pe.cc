/*
 * libFuzzer target for the PE reader (hostlib/pe.h), which reads the files
 * users hand the tools (tavro-conform, tavro-summary --library, check-dll):
 * any bytes, as a file, must never crash it or make it read outside what it
 * was given (AddressSanitizer watches), and every refusal must be one line
 * that says something. The file is laid out as the loader would
 * (pe_file::image), then its exports and its facts read, as tavro-conform
 * and check-dll read them.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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
	// The input as a file read whole.
	const pe_file pe(std::vector<std::uint8_t>(data, data + size));
	const int bits = pe.bits();
	if (bits != 0 && bits != 32 && bits != 64 && bits != -1)
		std::abort();
	if (!pe.image()) {
		check_refusal("laying the image out", pe.image().error());
		return 0;
	}
	if (!pe.exports())
		check_refusal("read_exports", pe.exports().error());
	const result<pe_facts> facts = read_facts(*pe.image());
	if (!facts)
		check_refusal("read_facts", facts.error());
	return 0;
}
