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
#include <optional>
#include <string>
#include <vector>

#include "hostlib/result.h"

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

/* The export directory of a loaded module, or of an image pe_file laid
   out; why there is none when it cannot be read. Every address in it is
   checked against the image's size. */
result<pe_exports> read_exports(const void *image);

/* The address of the module's entry routine. */
void *entry_point(const void *image);

/* What a file's headers say about it, from an image pe_file laid out (of
   either architecture). */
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

/* The facts, or why there are none. */
result<pe_facts> read_facts(const std::vector<uint8_t> &image);

/* A file read once, whole, and all that is asked of it as a PE image (PE32
   or PE32+, of any machine): the machine it is for, its image laid out,
   its export directory. */
class pe_file {
public:
	pe_file() = default;
	/* The file's bytes, as read. */
	explicit pe_file(std::vector<uint8_t> bytes);
	/* Reads the file of that (UTF-8) name: "cannot open PATH" or "cannot
	   read PATH" when it cannot. */
	static result<pe_file> read(const std::string &path);

	/* The IMAGE_FILE_MACHINE_* its headers name, read within the file's
	   first 4096 bytes; 0 when those are no PE image's. */
	uint16_t machine() const { return machine_; }
	/* 32 for an i386 image, 64 for an x64 one, -1 for another machine, 0
	   for no PE image. */
	int bits() const;

	/* Its headers and sections laid out at their RVAs, as the loader would
	   (without relocating or binding it), so that read_exports and
	   read_facts see the file's own tables; laid out when first asked. */
	const result<std::vector<uint8_t>> &image() const;
	/* The image's export directory, read when first asked. */
	const result<pe_exports> &exports() const;

private:
	std::vector<uint8_t> bytes_;
	uint16_t machine_ = 0;
	mutable std::optional<result<std::vector<uint8_t>>> image_;
	mutable std::optional<result<pe_exports>> exports_;
};

/* Names of the DLLs the module imports from. */
std::vector<std::string> imported_dlls(const void *image);

/* Where a module loaded in this process keeps the address of its import
   dll!function (its import address table's slot), or nullptr when it does
   not import it by name. */
void **import_slot(void *image, const char *dll, const char *function);

/* A machine's name as a user knows it ("ARM64", "i386"). */
std::string pe_machine_name(uint16_t machine);

} // namespace tavro

#endif
