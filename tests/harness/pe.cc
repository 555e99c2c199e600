/*
 * Reads the tables of 32-bit PE images laid out as in memory, where an RVA is simply an offset
 * from the base. load_image_file builds such a layout from a file on disk; read_exports,
 * imported_dlls and entry_point then take a pointer to it, or to a module already mapped.
 * patch_import is the one function that writes to an image, swapping a single import slot.
 * Failures come back as false with a message, or as a null or empty result.
 */
#include "pe.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

namespace {

// Returns null unless both signatures match and the optional header is the 32-bit kind, so a PE32+
// image is refused.
const IMAGE_NT_HEADERS32 *nt_headers(const void *image)
{
	auto *base = static_cast<const uint8_t *>(image);
	auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
	if (dos->e_magic != IMAGE_DOS_SIGNATURE)
		return nullptr;
	auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
	if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
		return nullptr;
	return nt;
}

template <typename T> const T *at(const void *image, uint32_t rva)
{
	return reinterpret_cast<const T *>(static_cast<const uint8_t *>(image) + rva);
}


// The image's size as its headers give it; every RVA read is checked against it.
uint32_t image_size(const IMAGE_NT_HEADERS32 *nt)
{
	return nt->OptionalHeader.SizeOfImage;
}

bool in_image(uint32_t size, uint32_t rva, uint64_t bytes)
{
	// Subtracting avoids the wrap that rva + bytes could have. With size 0x3000 and rva 0x2FF0,
	// 0x10 bytes fit and 0x20 do not.
	return rva <= size && bytes <= size - rva;
}

// A NUL-terminated string wholly inside the image.
bool string_at(const void *image, uint32_t size, uint32_t rva, std::string &out)
{
	if (rva >= size)
		return false;
	const char *s = at<char>(image, rva);
	// The search stops at the image's end; finding no NUL by then means the string runs out of the
	// image.
	size_t n = strnlen(s, size - rva);
	if (n == size - rva)
		return false;
	out.assign(s, n);
	return true;
}

} // namespace

bool read_exports(const void *image, pe_exports &out, std::string &error)
{
	const IMAGE_NT_HEADERS32 *nt = nt_headers(image);
	if (!nt) {
		error = "not a PE32 image";
		return false;
	}
	uint32_t size = image_size(nt);
	const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
	if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT || dir.VirtualAddress == 0) {
		error = "no export directory";
		return false;
	}
	if (!in_image(size, dir.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY))) {
		error = "the export directory lies outside the image";
		return false;
	}
	auto *exp = at<IMAGE_EXPORT_DIRECTORY>(image, dir.VirtualAddress);
	if (!string_at(image, size, exp->Name, out.module_name)) {
		error = "the module name lies outside the image";
		return false;
	}
	// The 4ull and 2ull factors make the products 64-bit, so a huge entry count cannot wrap to a
	// small size and pass.
	if (!in_image(size, exp->AddressOfFunctions, 4ull * exp->NumberOfFunctions) ||
	    !in_image(size, exp->AddressOfNames, 4ull * exp->NumberOfNames) ||
	    !in_image(size, exp->AddressOfNameOrdinals, 2ull * exp->NumberOfNames)) {
		error = "the export tables lie outside the image";
		return false;
	}
	out.ordinal_base = exp->Base;
	out.function_count = exp->NumberOfFunctions;
	auto *functions = at<uint32_t>(image, exp->AddressOfFunctions);
	auto *names = at<uint32_t>(image, exp->AddressOfNames);
	auto *ordinals = at<uint16_t>(image, exp->AddressOfNameOrdinals);
	out.functions.assign(functions, functions + exp->NumberOfFunctions);
	out.named.clear();
	for (uint32_t i = 0; i < exp->NumberOfNames; i++) {
		// The ordinal table holds indexes into the function table, without the base: with base 1,
		// index 2 is ordinal 3. An index past the table is still listed, with RVA 0.
		uint16_t index = ordinals[i];
		uint32_t rva = index < exp->NumberOfFunctions ? functions[index] : 0;
		std::string name;
		if (!string_at(image, size, names[i], name)) {
			error = "export name " + std::to_string(i) + " lies outside the image";
			return false;
		}
		out.named.push_back({name, exp->Base + index, rva});
	}
	return true;
}

// Lays the file out by RVA in a buffer of SizeOfImage bytes. Relocations are not applied and
// imports are not bound. On failure error is set and false returned.
bool load_image_file(const char *path, std::vector<uint8_t> &image, std::string &error)
{
	std::FILE *f = std::fopen(path, "rb");
	if (!f) {
		error = std::string("cannot open ") + path;
		return false;
	}
	std::vector<uint8_t> file;
	uint8_t chunk[65536];
	size_t got;
	while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
		file.insert(file.end(), chunk, chunk + got);
	// fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
	// be asked before fclose.
	bool read_error = std::ferror(f) != 0;
	std::fclose(f);
	if (read_error) {
		error = std::string("cannot read ") + path;
		return false;
	}

	auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(file.data());
	// The size test comes first, so a short file is rejected before its header is read. A negative
	// e_lfanew is refused before the cast to size_t would make it huge.
	if (file.size() < sizeof(IMAGE_NT_HEADERS32) || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
	    file.size() - sizeof(IMAGE_NT_HEADERS32) < (size_t)dos->e_lfanew) {
		error = "not a PE file";
		return false;
	}
	auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(file.data() + dos->e_lfanew);
	if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
		error = "not a PE32 file";
		return false;
	}
	uint32_t size = nt->OptionalHeader.SizeOfImage;
	uint32_t headers = nt->OptionalHeader.SizeOfHeaders;
	// The section table follows the optional header, whose length is taken from the file header
	// rather than from the struct.
	size_t table = (size_t)dos->e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader;
	size_t sections = nt->FileHeader.NumberOfSections;
	// The 256 MiB cap keeps a nonsensical SizeOfImage from causing a giant allocation below.
	if (size > (256u << 20) || headers > size || headers > file.size() ||
	    table + sections * sizeof(IMAGE_SECTION_HEADER) > file.size()) {
		error = "the PE headers do not fit the file";
		return false;
	}
	// Zero fill supplies whatever the file does not store, such as the part of a section beyond
	// its raw data.
	image.assign(size, 0);
	std::memcpy(image.data(), file.data(), headers);
	auto *section = reinterpret_cast<const IMAGE_SECTION_HEADER *>(file.data() + table);
	for (size_t i = 0; i < sections; i++) {
		uint32_t raw = section[i].SizeOfRawData;
		// Raw data is padded to the file alignment, so the smaller size wins: VirtualSize 0x1234
		// with 0x1400 raw bytes copies 0x1234. A VirtualSize of 0 leaves the raw size in force.
		if (section[i].Misc.VirtualSize && section[i].Misc.VirtualSize < raw)
			raw = section[i].Misc.VirtualSize;
		if (raw == 0)
			continue;
		if ((uint64_t)section[i].PointerToRawData + raw > file.size() || !in_image(size, section[i].VirtualAddress, raw)) {
			error = "section " + std::to_string(i) + " does not fit the file or the image";
			return false;
		}
		std::memcpy(image.data() + section[i].VirtualAddress, file.data() + section[i].PointerToRawData, raw);
	}
	return true;
}

// Null when the image is not PE32 or declares no entry point.
void *entry_point(const void *image)
{
	const IMAGE_NT_HEADERS32 *nt = nt_headers(image);
	if (!nt || nt->OptionalHeader.AddressOfEntryPoint == 0)
		return nullptr;
	return const_cast<char *>(at<char>(image, nt->OptionalHeader.AddressOfEntryPoint));
}

std::vector<std::string> imported_dlls(const void *image)
{
	std::vector<std::string> dlls;
	const IMAGE_NT_HEADERS32 *nt = nt_headers(image);
	if (!nt)
		return dlls;
	const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
	if (dir.VirtualAddress == 0)
		return dlls;
	// The descriptor array has no count; an entry whose Name is 0 ends it.
	for (auto *d = at<IMAGE_IMPORT_DESCRIPTOR>(image, dir.VirtualAddress); d->Name; d++)
		dlls.push_back(at<char>(image, d->Name));
	return dlls;
}

// Redirects the first import of function from dll and returns the slot's previous value, which the
// caller needs to undo the patch. The DLL name is matched without regard to case, the function
// name exactly. Null means nothing was changed.
void *patch_import(void *image, const char *dll, const char *function, void *replacement)
{
	const IMAGE_NT_HEADERS32 *nt = nt_headers(image);
	if (!nt)
		return nullptr;
	const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
	if (dir.VirtualAddress == 0)
		return nullptr;
	for (auto *d = at<IMAGE_IMPORT_DESCRIPTOR>(image, dir.VirtualAddress); d->Name; d++) {
		if (_stricmp(at<char>(image, d->Name), dll) != 0)
			continue;
		// The loader overwrites FirstThunk with addresses, while OriginalFirstThunk keeps the
		// names; both run in parallel, so index i means the same import in each.
		auto *names = at<IMAGE_THUNK_DATA32>(image, d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk);
		auto *slots = const_cast<IMAGE_THUNK_DATA32 *>(at<IMAGE_THUNK_DATA32>(image, d->FirstThunk));
		for (size_t i = 0; names[i].u1.AddressOfData; i++) {
			// An import by ordinal has no name to compare.
			if (IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal))
				continue;
			auto *byname = at<IMAGE_IMPORT_BY_NAME>(image, names[i].u1.AddressOfData);
			if (std::strcmp(reinterpret_cast<const char *>(byname->Name), function) != 0)
				continue;
			DWORD old;
			// The slot may lie in a read-only page; its old protection is put back after the
			// write.
			VirtualProtect(&slots[i], sizeof slots[i], PAGE_READWRITE, &old);
			void *before = reinterpret_cast<void *>(slots[i].u1.Function);
			slots[i].u1.Function = reinterpret_cast<DWORD>(replacement);
			VirtualProtect(&slots[i], sizeof slots[i], old, &old);
			return before;
		}
	}
	return nullptr;
}
