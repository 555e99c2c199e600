// pe_facts DLL: what the project's PE reader (host/pe.h) finds in a DLL
// file, one fact a line, for scripts/check-dll:
//   format PE32|PE32+      machine 0x014C     subsystem 4.0
//   file_alignment 0x200   section_alignment 0x1000   dll_characteristics 0x0160
//   section NAME 0xCHARACTERISTICS
//   directory NAME 0xRVA 0xSIZE
//   import dll!function
// Exit status 0, or 2 with the reason on standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "pe.h"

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
		std::printf("section %s 0x%08X\n", s.name.c_str(), s.characteristics);
	for (const auto &d : f.directories)
		std::printf("directory %s 0x%X 0x%X\n", d.name, d.rva, d.size);
	for (const std::string &i : f.imports)
		std::printf("import %s\n", i.c_str());
	return 0;
}
