/*
 * What a tavro32.dll file must be, as every loader it is to run under sees
 * it: written once, for the file check (pe_facts, behind scripts/check-dll)
 * and tavro-conform's check of the export directory.
 *  - a PE32 DLL for i386, or a PE32+ DLL for x64 or ARM64, with no shared
 *    section and no section beyond code, constants and the loader's
 *    tables: no writable data, no static constructors;
 *  - its export directory: the module name tavro32.dll, ordinal base 1,
 *    exactly the five exports with their ordinals, the name table sorted
 *    as lookup by name requires, every export in the code;
 *  - its imports exactly the functions of `allowed_imports`, by name, from
 *    KERNEL32 and USER32, all of which every 32-bit Windows has exported
 *    since Windows 95 and NT 3.51;
 *  - no thread-local storage, delay-load or bound import directory, which
 *    old loaders do not handle;
 *  - dynamic base and NX compatibility set (ignored by old loaders, used
 *    by newer ones), and on PE32+ high-entropy addresses;
 *  - 32-bit: subsystem version 4.0, file and section alignment 512 and 4096.
 * That every function of a PE32+ DLL has unwind information is checked
 * apart, from its disassembly (scripts/check-unwind).
 */
#ifndef TAVRO_DLL_RULES_H
#define TAVRO_DLL_RULES_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostlib/api.h"
#include "hostlib/pe.h"

namespace tavro::dll_rules {

inline constexpr std::string_view module_name = "tavro32.dll";
/* The exports are export_names (api.h), ordinals from ORDINAL_BASE on in
   that order (tavro32_exports.h). */
inline constexpr uint32_t ordinal_base = ORDINAL_BASE;
inline constexpr uint32_t export_count = 1 + TAVRO_NSTATS;

/* "dll!function", as pe_facts lists imports, in byte order. */
inline constexpr std::array<std::string_view, 6> allowed_imports = {
	"kernel32.dll!GetCurrentThreadId", "kernel32.dll!GetModuleFileNameA", "kernel32.dll!GetVersion",
	"user32.dll!EnumThreadWindows",    "user32.dll!MessageBoxA",          "user32.dll!wsprintfA",
};

/* Code, constants, the export, import and resource tables, relocations and
   (PE32+) unwind tables. */
inline constexpr std::array<std::string_view, 8> allowed_sections = {
	".text", ".rdata", ".edata", ".idata", ".rsrc", ".reloc", ".pdata", ".xdata",
};

/* The export of that name in the name table, or nullptr. */
const pe_export *find_export(const pe_exports &e, std::string_view name);
/* Whether name is one of the five. */
bool is_export_name(std::string_view name);
/* Whether the name table is in strictly rising byte order, as a lookup by
   name (a binary search) requires. */
bool name_table_sorted(const pe_exports &e);

/* A file checked against every rule above. */
struct file_check {
	bool pe32_plus = false;          /* PE32+ for x64 or ARM64: unwind information is to be checked */
	std::vector<std::string> problems; /* one sentence each; none when the file is as it must be */
	std::string exports;             /* "NAME ORDINAL ..." in name-table order */
	std::string imports;             /* "dll!function ...", each once, in byte order */
};
/* exports is nullptr when the file has no readable export directory. */
file_check check_file(const pe_facts &facts, const pe_exports *exports);

} // namespace tavro::dll_rules

#endif
