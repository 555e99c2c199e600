// pe_facts --kind DLL: the file's format and machine, "PE32:0x014C" or
// "PE32+:0x8664" (or "other:..."), for scripts/check-dll.
// pe_facts --check DLL: the file checked against every rule of a
// tavro32.dll (hostlib/dll_rules.h): each problem a line "DLL: ..." on
// standard error, then "exports: ..." and "imports: ..." on standard output.
// Exit status 0 when the file is as it must be, 1 when it is not, 2 when
// the PE reader cannot read it (the reason on standard error).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostlib/dll_rules.h"
#include "hostlib/pe.h"

using namespace tavro;

int main(int argc, char **argv)
{
	const bool kind = argc == 3 && std::strcmp(argv[1], "--kind") == 0;
	if (argc != 3 || (!kind && std::strcmp(argv[1], "--check") != 0)) {
		std::fprintf(stderr, "usage: pe_facts --kind|--check DLL\n");
		return 2;
	}
	const char *path = argv[2];
	const result<pe_file> file = pe_file::read(path);
	result<pe_facts> r = failure{file ? file->image().error() : file.error()};
	if (file && file->image())
		r = read_facts(*file->image());
	if (!r) {
		std::fprintf(stderr, "pe_facts: %s: %s\n", path, r.error().c_str());
		return 2;
	}
	const pe_headers &h = r->headers;
	if (kind) {
		std::printf("%s:0x%04X\n", h.magic == 0x10B ? "PE32" : h.magic == 0x20B ? "PE32+" : "other", h.machine);
		return 0;
	}
	const result<pe_exports> &e = file->exports();
	const dll_rules::file_check c = dll_rules::check_file(*r, e ? &*e : nullptr);
	for (const std::string &p : c.problems)
		std::fprintf(stderr, "%s: %s\n", path, p.c_str());
	std::printf("exports: %s\nimports: %s\n", c.exports.c_str(), c.imports.c_str());
	return c.problems.empty() ? 0 : 1;
}
