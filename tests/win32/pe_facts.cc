// pe_facts DLL: what the project's PE reader (hostlib/pe.h) finds in a DLL
// file, one fact a line, for scripts/check-dll:
//   format PE32|PE32+      machine 0x014C     subsystem 4.0
//   file_alignment 0x200   section_alignment 0x1000   dll_characteristics 0x0160
//   section NAME 0xCHARACTERISTICS 0xRVA 0xSIZE
//   directory NAME 0xRVA 0xSIZE
//   import dll!function
//   module NAME   ordinal_base N   functions N   (the export directory)
//   export NAME ORDINAL 0xRVA   (in name-table order)
// Exit status 0, or 2 with the reason on standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "hostlib/pe.h"

using namespace tavro;

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: pe_facts DLL\n");
		return 2;
	}
	std::vector<uint8_t> image;
	std::string error;
	if (!load_image_file(argv[1], image, error)) {
		std::fprintf(stderr, "pe_facts: %s: %s\n", argv[1], error.c_str());
		return 2;
	}
	const pe_facts_reading r = read_facts(image);
	if (!r.error.empty()) {
		std::fprintf(stderr, "pe_facts: %s: %s\n", argv[1], r.error.c_str());
		return 2;
	}
	const pe_facts &f = r.facts;
	const pe_headers &h = f.headers;
	std::printf("format %s\n", h.magic == 0x10B ? "PE32" : h.magic == 0x20B ? "PE32+" : "other");
	std::printf("machine 0x%04X\n", h.machine);
	std::printf("subsystem %u.%u\n", h.subsystem_major, h.subsystem_minor);
	std::printf("file_alignment 0x%X\nsection_alignment 0x%X\n", h.file_alignment, h.section_alignment);
	std::printf("dll_characteristics 0x%04X\n", h.dll_characteristics);
	for (const auto &s : f.sections)
		std::printf("section %s 0x%08X 0x%X 0x%X\n", s.name.c_str(), s.characteristics, s.rva, s.size);
	for (const auto &d : f.directories)
		std::printf("directory %s 0x%X 0x%X\n", d.name, d.rva, d.size);
	for (const std::string &i : f.imports)
		std::printf("import %s\n", i.c_str());
	pe_exports e;
	if (read_exports(image.data(), e, error)) {
		std::printf("module %s\nordinal_base %u\nfunctions %u\n", e.module_name.c_str(), e.ordinal_base,
		            e.function_count);
		for (const pe_export &x : e.named)
			std::printf("export %s %u 0x%X\n", x.name.c_str(), x.ordinal, x.rva);
	}
	return 0;
}
