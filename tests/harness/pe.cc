#include "pe.h"

#include <cstring>

#include <windows.h>

namespace {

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

} // namespace

bool read_exports(const void *image, pe_exports &out, std::string &error)
{
	const IMAGE_NT_HEADERS32 *nt = nt_headers(image);
	if (!nt) {
		error = "not a PE32 image";
		return false;
	}
	const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
	if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT || dir.VirtualAddress == 0) {
		error = "no export directory";
		return false;
	}
	auto *exp = at<IMAGE_EXPORT_DIRECTORY>(image, dir.VirtualAddress);
	out.module_name = at<char>(image, exp->Name);
	out.ordinal_base = exp->Base;
	out.function_count = exp->NumberOfFunctions;
	auto *functions = at<uint32_t>(image, exp->AddressOfFunctions);
	auto *names = at<uint32_t>(image, exp->AddressOfNames);
	auto *ordinals = at<uint16_t>(image, exp->AddressOfNameOrdinals);
	out.functions.assign(functions, functions + exp->NumberOfFunctions);
	out.named.clear();
	for (uint32_t i = 0; i < exp->NumberOfNames; i++) {
		uint16_t index = ordinals[i];
		uint32_t rva = index < exp->NumberOfFunctions ? functions[index] : 0;
		out.named.push_back({at<char>(image, names[i]), exp->Base + index, rva});
	}
	return true;
}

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
	for (auto *d = at<IMAGE_IMPORT_DESCRIPTOR>(image, dir.VirtualAddress); d->Name; d++)
		dlls.push_back(at<char>(image, d->Name));
	return dlls;
}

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
		auto *names = at<IMAGE_THUNK_DATA32>(image, d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk);
		auto *slots = const_cast<IMAGE_THUNK_DATA32 *>(at<IMAGE_THUNK_DATA32>(image, d->FirstThunk));
		for (size_t i = 0; names[i].u1.AddressOfData; i++) {
			if (IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal))
				continue;
			auto *byname = at<IMAGE_IMPORT_BY_NAME>(image, names[i].u1.AddressOfData);
			if (std::strcmp(reinterpret_cast<const char *>(byname->Name), function) != 0)
				continue;
			DWORD old;
			VirtualProtect(&slots[i], sizeof slots[i], PAGE_READWRITE, &old);
			void *before = reinterpret_cast<void *>(slots[i].u1.Function);
			slots[i].u1.Function = reinterpret_cast<DWORD>(replacement);
			VirtualProtect(&slots[i], sizeof slots[i], old, &old);
			return before;
		}
	}
	return nullptr;
}
