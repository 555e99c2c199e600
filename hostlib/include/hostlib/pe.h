/*
 * Reading a module's PE headers (PE32 or PE32+), loaded or as a file: its
 * export directory, its entry routine, and its import address table (which
 * a test may point at a stand-in to make a system service fail or to see
 * how it is called: harness/import_patch.h). The reader declares the few
 * structures it reads itself (pe_format.h) and is the same code on every
 * platform, so that a DLL file is checked natively as well as under Windows.
 */
#ifndef TAVRO_PE_H
#define TAVRO_PE_H

#include <cstdint>
#include <string>
#include <vector>

namespace tavro {

struct pe_export {
	std::string name;
	uint32_t ordinal; /* biased: what GetProcAddress takes */
	uint32_t rva;
};

struct pe_exports {
	std::string module_name;
	uint32_t ordinal_base = 0;
	uint32_t function_count = 0;
	std::vector<pe_export> named; /* in name-table order */
	std::vector<uint32_t> functions; /* by ordinal - base */
};

/* Returns false with a reason when the image has no readable export
   directory. Every address in it is checked against the image's size. */
bool read_exports(const void *image, pe_exports &out, std::string &error);

/* Reads a PE32 or PE32+ file from disk and lays its headers and sections out at
   their RVAs, as the loader would (without relocating or binding it), so
   that read_exports sees the file's own tables. */
bool load_image_file(const char *path, std::vector<uint8_t> &image, std::string &error);

/* The address of the module's entry routine. */
void *entry_point(const void *image);

/* What a file's headers say about it, from an image load_image_file laid
   out (of either architecture). */
struct pe_headers {
	uint16_t machine = 0;             /* IMAGE_FILE_MACHINE_* */
	uint16_t magic = 0;               /* 0x10B PE32, 0x20B PE32+ */
	uint16_t subsystem_major = 0, subsystem_minor = 0;
	uint16_t dll_characteristics = 0;
	uint32_t file_alignment = 0, section_alignment = 0;
};

struct pe_facts {
	pe_headers headers;
	struct section {
		std::string name;
		uint32_t characteristics;
		uint32_t rva, size; /* where it lies in the image */
	};
	std::vector<section> sections;
	struct directory {
		const char *name;
		uint32_t rva, size;
	};
	std::vector<directory> directories; /* thread-local storage, bound import, delay-load import */
	std::vector<std::string> imports; /* "dll!function", the DLL's name in lower case; "dll!<ordinal N>" */
};

/* The facts, or the reason there are none in error. */
struct pe_facts_reading {
	pe_facts facts;
	std::string error;
};
pe_facts_reading read_facts(const std::vector<uint8_t> &image);

/* Names of the DLLs the module imports from. */
std::vector<std::string> imported_dlls(const void *image);

/* Where a module loaded in this process keeps the address of its import
   dll!function (its import address table's slot), or nullptr when it does
   not import it by name. */
void **import_slot(void *image, const char *dll, const char *function);

/* 32 for an i386 image, 64 for an x64 one, -1 for another machine, 0 when
   the file cannot be read or is no PE image. */
int pe_file_bits(const char *path);

/* The file's IMAGE_FILE_MACHINE_*, 0 when it cannot be read or is no PE
   image; and a machine's name as a user knows it ("ARM64", "i386"). */
uint16_t pe_file_machine(const char *path);
std::string pe_machine_name(uint16_t machine);

} // namespace tavro

#endif
