/*
 * Reads headers, exports, imports and sections of PE images, both modules mapped by the loader and
 * files laid out in memory the same way. view_headers checks the headers and fills a pe_view, from
 * which the other functions follow RVAs into the image. pe_file holds a file's bytes and, when
 * first asked, lays them out and reads the exports, keeping both results. read_exports and
 * read_facts check the tables and names they follow against the image's size, while imported_dlls
 * and import_slot follow them as they stand and so need a module the loader has accepted.
 */
#include "hostlib/pe.h"
#include "hostlib/utf8_io.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "hostlib/pe_format.h"

namespace tavro {

namespace {

using namespace pe_format;

// What this code reads from the optional header, which PE32 and PE32+
// (32- and 64-bit images) lay out differently.
struct pe_view {
	uint16_t machine;
	uint32_t image_size;
	uint32_t headers_size;
	uint32_t entry;
	uint32_t directory_count;
	// Points into the image itself, so a view must not outlive the bytes it was made from.
	const IMAGE_DATA_DIRECTORY *directories;
	pe_headers headers;
	size_t section_table; /* offset from the start of the image */
	size_t sections;
};

// The headers of a PE32 or PE32+ image whose first `available` bytes are
// readable; false when they are not a PE image's.
bool view_headers(const uint8_t *base, size_t available, pe_view &v)
{
	auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
	// The order matters: the size is checked before e_magic is read, and a negative e_lfanew is
	// refused before the cast would turn it into a huge offset. The larger 64-bit headers must fit
	// whichever kind it is: with e_lfanew 128, 128 + 264 = 392 bytes.
	if (available < sizeof *dos || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
	    available < (size_t)dos->e_lfanew + sizeof(IMAGE_NT_HEADERS64))
		return false;
	auto *nt32 = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
	if (nt32->Signature != IMAGE_NT_SIGNATURE)
		return false;
	v.machine = nt32->FileHeader.Machine;
	// The section table starts where the optional header ends by its own stated size, not by
	// sizeof: 128 + 24 + 240 = 392 for a usual 64-bit image.
	v.section_table = (size_t)dos->e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt32->FileHeader.SizeOfOptionalHeader;
	v.sections = nt32->FileHeader.NumberOfSections;
	// The two optional headers differ in layout, not in the fields read here.
	auto take = [&v](const auto &o) {
		v.image_size = o.SizeOfImage;
		v.headers_size = o.SizeOfHeaders;
		v.entry = o.AddressOfEntryPoint;
		v.directory_count = o.NumberOfRvaAndSizes;
		v.directories = o.DataDirectory;
		v.headers = {v.machine, o.Magic, o.MajorSubsystemVersion, o.MinorSubsystemVersion, o.DllCharacteristics,
		             o.FileAlignment, o.SectionAlignment};
		return true;
	};
	// Magic lies at the same offset in both layouts, so it can be read through the 32-bit one
	// before the kind is known.
	if (nt32->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC)
		return take(nt32->OptionalHeader);
	if (nt32->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC)
		return take(reinterpret_cast<const IMAGE_NT_HEADERS64 *>(nt32)->OptionalHeader);
	return false;
}

// A loaded image's headers: the headers are mapped, at least a page of them.
bool view_loaded(const void *image, pe_view &v)
{
	return view_headers(static_cast<const uint8_t *>(image), 4096, v);
}

const IMAGE_DATA_DIRECTORY *directory(const pe_view &v, unsigned index)
{
	// A directory is absent when the count stops short of it or its RVA is 0. The count is the
	// image's own claim, so index must also be one the array holds, as the IMAGE_DIRECTORY_ENTRY
	// constants are.
	if (v.directory_count <= index || v.directories[index].VirtualAddress == 0)
		return nullptr;
	return &v.directories[index];
}

template <typename T> const T *at(const void *image, uint32_t rva)
{
	// Adds without checking; a caller that doubts the RVA calls in_image or string_at first.
	return reinterpret_cast<const T *>(static_cast<const uint8_t *>(image) + rva);
}


bool in_image(uint32_t size, uint32_t rva, uint64_t bytes)
{
	// Subtracting avoids the wrap that rva + bytes could have. With size 4096 and rva 4090, 6
	// bytes fit and 7 do not; an empty range at rva 4096 is still inside.
	return rva <= size && bytes <= size - rva;
}

// A NUL-terminated string wholly inside the image.
bool string_at(const void *image, uint32_t size, uint32_t rva, std::string &out)
{
	if (rva >= size)
		return false;
	const char *s = at<char>(image, rva);
	size_t n = strnlen(s, size - rva);
	// No NUL was met before the image's end, so the string would run past it.
	if (n == size - rva)
		return false;
	out.assign(s, n);
	return true;
}

// Two names alike but for the case of ASCII letters.
bool same_ascii_name(const char *a, const char *b)
{
	for (; *a && *b; a++, b++)
		if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b))
			return false;
	// Equal only when both ended together: "kernel32" does not match "kernel32.dll".
	return *a == *b;
}

} // namespace

result<pe_exports> read_exports(const void *image)
{
	pe_view v;
	if (!view_loaded(image, v))
		return failure{"not a PE image"};
	uint32_t size = v.image_size;
	const IMAGE_DATA_DIRECTORY *found = directory(v, IMAGE_DIRECTORY_ENTRY_EXPORT);
	if (!found)
		return failure{"no export directory"};
	const IMAGE_DATA_DIRECTORY &dir = *found;
	if (!in_image(size, dir.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY)))
		return failure{"the export directory lies outside the image"};
	auto *exp = at<IMAGE_EXPORT_DIRECTORY>(image, dir.VirtualAddress);
	pe_exports out;
	if (!string_at(image, size, exp->Name, out.module_name))
		return failure{"the module name lies outside the image"};
	// The ull keeps the products in 64 bits: 0x40000000 entries of 4 bytes would be 0 in 32 bits
	// and pass the check.
	if (!in_image(size, exp->AddressOfFunctions, 4ull * exp->NumberOfFunctions) ||
	    !in_image(size, exp->AddressOfNames, 4ull * exp->NumberOfNames) ||
	    !in_image(size, exp->AddressOfNameOrdinals, 2ull * exp->NumberOfNames))
		return failure{"the export tables lie outside the image"};
	out.ordinal_base = exp->Base;
	out.function_count = exp->NumberOfFunctions;
	auto *functions = at<uint32_t>(image, exp->AddressOfFunctions);
	auto *names = at<uint32_t>(image, exp->AddressOfNames);
	auto *ordinals = at<uint16_t>(image, exp->AddressOfNameOrdinals);
	// The whole table is copied, so exports with an ordinal but no name are kept too, and the
	// result does not depend on the image staying mapped.
	out.functions.assign(functions, functions + exp->NumberOfFunctions);
	for (uint32_t i = 0; i < exp->NumberOfNames; i++) {
		// The ordinal table holds indexes into functions, not ordinals: index 2 with a Base of 1
		// is ordinal 3. An index past the table is recorded with RVA 0 and is no failure.
		uint16_t index = ordinals[i];
		uint32_t rva = index < exp->NumberOfFunctions ? functions[index] : 0;
		std::string name;
		if (!string_at(image, size, names[i], name))
			return failure{"export name " + std::to_string(i) + " lies outside the image"};
		out.named.push_back({name, exp->Base + index, rva});
	}
	return out;
}

namespace {

// The file's headers and sections at their RVAs (pe_file::image).
result<std::vector<uint8_t>> lay_out(const std::vector<uint8_t> &file)
{
	pe_view v;
	if (!view_headers(file.data(), file.size(), v))
		return failure{"not a PE file"};
	uint32_t size = v.image_size;
	uint32_t headers = v.headers_size;
	size_t table = v.section_table;
	size_t sections = v.sections;
	// The image size is only the file's claim, so it is capped at 256 MiB before anything is
	// allocated.
	if (size > (256u << 20) || headers > size || headers > file.size() ||
	    table + sections * sizeof(IMAGE_SECTION_HEADER) > file.size())
		return failure{"the PE headers do not fit the file"};
	// At least the page of headers read_exports reads, as of a loaded
	// module, so that a file claiming a smaller image is read in bounds.
	std::vector<uint8_t> image(size < 4096 ? 4096 : size, 0);
	std::memcpy(image.data(), file.data(), headers);
	auto *section = reinterpret_cast<const IMAGE_SECTION_HEADER *>(file.data() + table);
	for (size_t i = 0; i < sections; i++) {
		// Raw data is padded to the file alignment, so a smaller VirtualSize limits the copy:
		// 0x123 of 0x200 bytes. A VirtualSize of 0 leaves the raw size in force, and what a
		// section has beyond its raw data stays zero.
		uint32_t raw = section[i].SizeOfRawData;
		if (section[i].Misc.VirtualSize && section[i].Misc.VirtualSize < raw)
			raw = section[i].Misc.VirtualSize;
		// A section with no bytes to copy is skipped before the range check, so its file offset
		// and address are not looked at.
		if (raw == 0)
			continue;
		// Widened to 64 bits, so that an offset near 4 GiB plus raw cannot wrap and pass.
		if ((uint64_t)section[i].PointerToRawData + raw > file.size() || !in_image(size, section[i].VirtualAddress, raw))
			return failure{"section " + std::to_string(i) + " does not fit the file or the image"};
		std::memcpy(image.data() + section[i].VirtualAddress, file.data() + section[i].PointerToRawData, raw);
	}
	return image;
}

} // namespace

pe_file::pe_file(std::vector<uint8_t> bytes) : bytes_(std::move(bytes))
{
	// The machine as the headers within the first page name it.
	pe_view v;
	// Reads bytes_, since bytes has been moved from. Headers reaching past the first 4096 bytes
	// leave machine_ as it was initialised, even if image() can read them.
	if (view_headers(bytes_.data(), bytes_.size() < 4096 ? bytes_.size() : 4096, v))
		machine_ = v.machine;
}

result<pe_file> pe_file::read(const std::string &path)
{
	std::FILE *f = tavro::open_file(path, "rb");
	if (!f)
		return failure{"cannot open " + path};
	std::vector<uint8_t> file;
	uint8_t chunk[65536];
	size_t got;
	while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
		file.insert(file.end(), chunk, chunk + got);
	// fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
	// before fclose.
	bool read_error = std::ferror(f) != 0;
	std::fclose(f);
	if (read_error)
		return failure{"cannot read " + path};
	return pe_file(std::move(file));
}

int pe_file::bits() const
{
	// 0 means no machine was read, -1 a machine that is neither of the two named here.
	switch (machine_) {
	case 0:
		return 0;
	case IMAGE_FILE_MACHINE_I386:
		return 32;
	case IMAGE_FILE_MACHINE_AMD64:
		return 64;
	default:
		return -1;
	}
}

const result<std::vector<uint8_t>> &pe_file::image() const
{
	// Laid out once; a failure is kept as well, so later calls return the same reason without
	// trying again.
	if (!image_)
		image_ = lay_out(bytes_);
	return *image_;
}

const result<pe_exports> &pe_file::exports() const
{
	// When the layout failed, its reason becomes the exports' reason.
	if (!exports_)
		exports_ = image() ? read_exports(image()->data()) : result<pe_exports>(failure{image().error()});
	return *exports_;
}

result<pe_facts> read_facts(const std::vector<uint8_t> &image)
{
	pe_view v;
	if (!view_headers(image.data(), image.size(), v))
		return failure{"not a PE image"};
	pe_facts f;
	f.headers = v.headers;
	const bool pe32 = v.headers.magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC;
	if (v.section_table + v.sections * sizeof(IMAGE_SECTION_HEADER) > image.size())
		return failure{"the section table lies outside the image"};
	// Headers keep their file offsets in the image, so the table's offset serves as its RVA. A
	// name of all 8 bytes has no NUL, hence the strnlen below.
	const auto *section = at<IMAGE_SECTION_HEADER>(image.data(), (uint32_t)v.section_table);
	for (size_t i = 0; i < v.sections; i++)
		f.sections.push_back({std::string(reinterpret_cast<const char *>(section[i].Name),
		                                  strnlen(reinterpret_cast<const char *>(section[i].Name), IMAGE_SIZEOF_SHORT_NAME)),
		                      section[i].Characteristics, section[i].VirtualAddress, section[i].Misc.VirtualSize});
	const struct {
		const char *name;
		unsigned index;
	} listed[] = {{"thread-local storage", IMAGE_DIRECTORY_ENTRY_TLS},
	              {"bound import", IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT},
	              {"delay-load import", IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT}};
	for (const auto &d : listed) {
		// An absent directory is listed with zeros, not left out, so the list has the same three
		// entries for every image.
		const bool present = d.index < v.directory_count;
		f.directories.push_back({d.name, present ? v.directories[d.index].VirtualAddress : 0,
		                         present ? v.directories[d.index].Size : 0});
	}
	const uint32_t size = (uint32_t)image.size();
	const IMAGE_DATA_DIRECTORY *dir = directory(v, IMAGE_DIRECTORY_ENTRY_IMPORT);
	// Importing nothing is no failure: the facts gathered so far are the answer.
	if (!dir)
		return f;
	// Every name and thunk is checked against the image before it is read.
	for (uint32_t at_rva = dir->VirtualAddress; in_image(size, at_rva, sizeof(IMAGE_IMPORT_DESCRIPTOR)); at_rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
		const auto *d = at<IMAGE_IMPORT_DESCRIPTOR>(image.data(), at_rva);
		// A descriptor with no name ends the table; reaching the image's end ends it too, without
		// a failure.
		if (!d->Name)
			break;
		std::string dll;
		if (!string_at(image.data(), size, d->Name, dll))
			return failure{"an import's DLL name lies outside the image"};
		// Lower case makes one DLL read alike however it is spelled: "KERNEL32.dll" and
		// "kernel32.dll". The function's name keeps its case.
		for (char &c : dll)
			c = (char)std::tolower((unsigned char)c);
		// FirstThunk holds the same names until a loader overwrites it with addresses, so it
		// serves here when there is no separate name table.
		const uint32_t thunks = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
		const uint32_t step = pe32 ? 4 : 8;
		for (uint32_t t = thunks;; t += step) {
			// Checked for each thunk, which also stops a list that lacks its closing zero.
			if (!in_image(size, t, step))
				return failure{"an import thunk lies outside the image"};
			const uint64_t thunk = pe32 ? *at<uint32_t>(image.data(), t) : *at<uint64_t>(image.data(), t);
			if (!thunk)
				break;
			// The top bit marks an import by ordinal, kept in the low 16 bits: 0x80000010 in a
			// 32-bit image becomes "<ordinal 16>".
			const bool by_ordinal = pe32 ? (thunk & IMAGE_ORDINAL_FLAG32) != 0 : (thunk & IMAGE_ORDINAL_FLAG64) != 0;
			std::string name;
			if (by_ordinal)
				name = "<ordinal " + std::to_string(thunk & 0xFFFF) + ">";
			else if (!string_at(image.data(), size, (uint32_t)thunk + 2, name))
				return failure{"an imported name lies outside the image"};
			f.imports.push_back(dll + "!" + name);
		}
	}
	return f;
}

void *entry_point(const void *image)
{
	pe_view v;
	// An entry RVA of 0 means the module has no entry point, as a DLL may; base + 0 would be the
	// headers.
	if (!view_loaded(image, v) || v.entry == 0)
		return nullptr;
	return const_cast<char *>(at<char>(image, v.entry));
}

std::vector<std::string> imported_dlls(const void *image)
{
	std::vector<std::string> dlls;
	pe_view v;
	const IMAGE_DATA_DIRECTORY *dir = view_loaded(image, v) ? directory(v, IMAGE_DIRECTORY_ENTRY_IMPORT) : nullptr;
	if (!dir)
		return dlls;
	// Names are returned as the image spells them, unlike the lower-cased ones of read_facts.
	for (auto *d = at<IMAGE_IMPORT_DESCRIPTOR>(image, dir->VirtualAddress); d->Name; d++)
		dlls.push_back(at<char>(image, d->Name));
	return dlls;
}

// The module's import slot for dll!function: the DLL's name compared as
// the loader compares it, without regard to case (ASCII).
void **import_slot(void *image, const char *dll, const char *function)
{
	// A loaded module is this process's kind: its thunks are pointer-sized,
	// an import by ordinal has the top bit set.
	constexpr uintptr_t by_ordinal = uintptr_t(1) << (8 * sizeof(uintptr_t) - 1);
	pe_view v;
	const IMAGE_DATA_DIRECTORY *dir = view_loaded(image, v) ? directory(v, IMAGE_DIRECTORY_ENTRY_IMPORT) : nullptr;
	if (!dir)
		return nullptr;
	for (auto *d = at<IMAGE_IMPORT_DESCRIPTOR>(image, dir->VirtualAddress); d->Name; d++) {
		// A DLL may have more than one descriptor, so the search goes on past one that lacks the
		// function.
		if (!same_ascii_name(at<char>(image, d->Name), dll))
			continue;
		auto *names = at<uintptr_t>(image, d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk);
		// The two tables run in parallel: slots[i] holds the address of the function that names[i]
		// names, so an ordinal import skipped below still counts in i.
		auto *slots = const_cast<uintptr_t *>(at<uintptr_t>(image, d->FirstThunk));
		for (size_t i = 0; names[i]; i++) {
			if (names[i] & by_ordinal)
				continue;
			// IMAGE_IMPORT_BY_NAME: a 16-bit hint, then the name.
			if (std::strcmp(at<char>(image, (uint32_t)names[i] + 2), function) == 0)
				return reinterpret_cast<void **>(&slots[i]);
		}
	}
	return nullptr;
}

std::string pe_machine_name(uint16_t machine)
{
	switch (machine) {
	case IMAGE_FILE_MACHINE_I386:
		return "i386";
	case IMAGE_FILE_MACHINE_AMD64:
		return "x64";
	case 0xAA64: // IMAGE_FILE_MACHINE_ARM64
		return "ARM64";
	case 0x01C4: // IMAGE_FILE_MACHINE_ARMNT
		return "ARM";
	case 0x0200: // IMAGE_FILE_MACHINE_IA64
		return "Itanium";
	default: {
		// For example, 0x5064 gives "machine 0x5064".
		char hex[16];
		std::snprintf(hex, sizeof hex, "0x%04X", machine);
		return std::string("machine ") + hex;
	}
	}
}

} // namespace tavro
