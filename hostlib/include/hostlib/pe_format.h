/*
 * The PE structures and constants pe.cc reads, with the names the Windows
 * headers give them, declared here so that the reader builds on every
 * platform (and never clashes with those headers: they live in
 * tavro::pe_format). Only what the reader uses; the layouts are the
 * files' own, checked by size below.
 */
#ifndef TAVRO_PE_FORMAT_H
#define TAVRO_PE_FORMAT_H

#include <cstdint>

namespace tavro::pe_format {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONGLONG = std::uint64_t;

// The signatures are written as little-endian numbers: the bytes 4D 5A read as 0x5A4D.
constexpr WORD IMAGE_DOS_SIGNATURE = 0x5A4D; // MZ
constexpr DWORD IMAGE_NT_SIGNATURE = 0x00004550; // PE\0\0
// The optional header's first field holds one of these, and tells which of the two layouts below
// applies.
constexpr WORD IMAGE_NT_OPTIONAL_HDR32_MAGIC = 0x10B;
constexpr WORD IMAGE_NT_OPTIONAL_HDR64_MAGIC = 0x20B;
constexpr WORD IMAGE_FILE_MACHINE_I386 = 0x014C;
constexpr WORD IMAGE_FILE_MACHINE_AMD64 = 0x8664;
// These are indexes into DataDirectory.
constexpr unsigned IMAGE_DIRECTORY_ENTRY_EXPORT = 0;
constexpr unsigned IMAGE_DIRECTORY_ENTRY_IMPORT = 1;
constexpr unsigned IMAGE_DIRECTORY_ENTRY_TLS = 9;
constexpr unsigned IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT = 11;
constexpr unsigned IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT = 13;
constexpr unsigned IMAGE_NUMBEROF_DIRECTORY_ENTRIES = 16;
constexpr unsigned IMAGE_SIZEOF_SHORT_NAME = 8;
// The top bit of an import thunk marks an import by ordinal, with the ordinal in the low 16 bits:
// 0x80000005 is ordinal 5. Thunks are 4 bytes in PE32 and 8 in PE32+, hence two flags.
constexpr DWORD IMAGE_ORDINAL_FLAG32 = 0x80000000u;
constexpr ULONGLONG IMAGE_ORDINAL_FLAG64 = 0x8000000000000000ull;

struct IMAGE_DOS_HEADER {
	WORD e_magic, e_cblp, e_cp, e_crlc, e_cparhdr, e_minalloc, e_maxalloc, e_ss, e_sp, e_csum, e_ip, e_cs, e_lfarlc,
	    e_ovno, e_res[4], e_oemid, e_oeminfo, e_res2[10];
	// The file offset of the NT headers, after 30 WORDs and so at byte 60. It is signed, so a
	// damaged file can hold a negative one.
	LONG e_lfanew;
};

struct IMAGE_FILE_HEADER {
	WORD Machine, NumberOfSections;
	DWORD TimeDateStamp, PointerToSymbolTable, NumberOfSymbols;
	// The section table starts SizeOfOptionalHeader bytes after this header, whatever the size of
	// the structures below.
	WORD SizeOfOptionalHeader, Characteristics;
};

struct IMAGE_DATA_DIRECTORY {
	DWORD VirtualAddress, Size;
};

struct IMAGE_OPTIONAL_HEADER32 {
	WORD Magic;
	BYTE MajorLinkerVersion, MinorLinkerVersion;
	DWORD SizeOfCode, SizeOfInitializedData, SizeOfUninitializedData, AddressOfEntryPoint, BaseOfCode, BaseOfData,
	    ImageBase, SectionAlignment, FileAlignment;
	WORD MajorOperatingSystemVersion, MinorOperatingSystemVersion, MajorImageVersion, MinorImageVersion,
	    MajorSubsystemVersion, MinorSubsystemVersion;
	DWORD Win32VersionValue, SizeOfImage, SizeOfHeaders, CheckSum;
	WORD Subsystem, DllCharacteristics;
	// NumberOfRvaAndSizes can be less than 16; directories from that index on are not present in
	// the file.
	DWORD SizeOfStackReserve, SizeOfStackCommit, SizeOfHeapReserve, SizeOfHeapCommit, LoaderFlags, NumberOfRvaAndSizes;
	IMAGE_DATA_DIRECTORY DataDirectory[IMAGE_NUMBEROF_DIRECTORY_ENTRIES];
};

struct IMAGE_OPTIONAL_HEADER64 {
	WORD Magic;
	BYTE MajorLinkerVersion, MinorLinkerVersion;
	DWORD SizeOfCode, SizeOfInitializedData, SizeOfUninitializedData, AddressOfEntryPoint, BaseOfCode;
	// These 8 bytes take the place of PE32's BaseOfData and ImageBase, so the fields from
	// SectionAlignment (offset 32) to DllCharacteristics (offset 70) lie at the same offsets in
	// both layouts. The directories do not: offset 96 in PE32, 112 here.
	ULONGLONG ImageBase;
	DWORD SectionAlignment, FileAlignment;
	WORD MajorOperatingSystemVersion, MinorOperatingSystemVersion, MajorImageVersion, MinorImageVersion,
	    MajorSubsystemVersion, MinorSubsystemVersion;
	DWORD Win32VersionValue, SizeOfImage, SizeOfHeaders, CheckSum;
	WORD Subsystem, DllCharacteristics;
	ULONGLONG SizeOfStackReserve, SizeOfStackCommit, SizeOfHeapReserve, SizeOfHeapCommit;
	DWORD LoaderFlags, NumberOfRvaAndSizes;
	IMAGE_DATA_DIRECTORY DataDirectory[IMAGE_NUMBEROF_DIRECTORY_ENTRIES];
};

struct IMAGE_NT_HEADERS32 {
	DWORD Signature;
	IMAGE_FILE_HEADER FileHeader;
	IMAGE_OPTIONAL_HEADER32 OptionalHeader;
};

struct IMAGE_NT_HEADERS64 {
	DWORD Signature;
	IMAGE_FILE_HEADER FileHeader;
	IMAGE_OPTIONAL_HEADER64 OptionalHeader;
};

struct IMAGE_SECTION_HEADER {
	// A name of the full 8 bytes has no terminating zero.
	BYTE Name[IMAGE_SIZEOF_SHORT_NAME];
	union {
		DWORD PhysicalAddress;
		DWORD VirtualSize;
	} Misc;
	DWORD VirtualAddress, SizeOfRawData, PointerToRawData, PointerToRelocations, PointerToLinenumbers;
	WORD NumberOfRelocations, NumberOfLinenumbers;
	DWORD Characteristics;
};

struct IMAGE_EXPORT_DIRECTORY {
	DWORD Characteristics, TimeDateStamp;
	WORD MajorVersion, MinorVersion;
	// AddressOfNames and AddressOfNameOrdinals are parallel arrays. The second holds 16-bit
	// indexes into AddressOfFunctions without Base added: with Base 1, index 2 is ordinal 3.
	DWORD Name, Base, NumberOfFunctions, NumberOfNames, AddressOfFunctions, AddressOfNames, AddressOfNameOrdinals;
};

struct IMAGE_IMPORT_DESCRIPTOR {
	union {
		DWORD Characteristics;
		// The thunks that keep the names after loading; the loader overwrites those at FirstThunk
		// with addresses.
		DWORD OriginalFirstThunk;
	};
	DWORD TimeDateStamp, ForwarderChain, Name, FirstThunk;
};

// Padding or a mistyped field would shift what is read from a file, so a wrong total stops the
// build here.
static_assert(sizeof(IMAGE_DOS_HEADER) == 64 && sizeof(IMAGE_FILE_HEADER) == 20);
static_assert(sizeof(IMAGE_OPTIONAL_HEADER32) == 224 && sizeof(IMAGE_OPTIONAL_HEADER64) == 240);
static_assert(sizeof(IMAGE_NT_HEADERS32) == 248 && sizeof(IMAGE_NT_HEADERS64) == 264);
static_assert(sizeof(IMAGE_SECTION_HEADER) == 40 && sizeof(IMAGE_EXPORT_DIRECTORY) == 40);
static_assert(sizeof(IMAGE_IMPORT_DESCRIPTOR) == 20);

} // namespace tavro::pe_format

#endif
