/*
 * Compares the facts read from a DLL file with the fixed names, ordinals, imports and sections of
 * the header. check_file adds a sentence for each departure and carries on, so one run reports
 * them together. It changes neither argument, and a null export table is reported through the
 * module name, ordinal base, count and export list. The small lookups work on an export table that
 * has already been read.
 */
#include "hostlib/dll_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tavro::dll_rules {

namespace {

// IMAGE_SCN_MEM_EXECUTE, IMAGE_SCN_MEM_SHARED; IMAGE_DLLCHARACTERISTICS_*.
constexpr uint32_t SECTION_EXECUTE = 0x20000000, SECTION_SHARED = 0x10000000;
constexpr uint16_t DYNAMIC_BASE = 0x0040, NX_COMPATIBLE = 0x0100, HIGH_ENTROPY = 0x0020;
constexpr uint16_t MACHINE_I386 = 0x014C, MACHINE_AMD64 = 0x8664, MACHINE_ARM64 = 0xAA64;

std::string hex(const char *format, unsigned value)
{
	char text[16];
	std::snprintf(text, sizeof text, format, value);
	return text;
}

std::string joined(const std::vector<std::string> &words)
{
	std::string all;
	for (const std::string &w : words)
		all += (all.empty() ? "" : " ") + w;
	return all;
}

} // namespace

const pe_export *find_export(const pe_exports &e, std::string_view name)
{
	// When a name stands in the table twice, the last entry is the one returned.
	const pe_export *found = nullptr;
	for (const pe_export &x : e.named)
		if (x.name == name)
			found = &x;
	return found;
}

bool is_export_name(std::string_view name)
{
	return std::find(std::begin(export_names), std::end(export_names), name) != std::end(export_names);
}

bool name_table_sorted(const pe_exports &e)
{
	// Equal neighbours fail as well as falling ones. A table of no names or one name passes, since
	// the loop starts at 1.
	for (size_t i = 1; i < e.named.size(); i++)
		if (std::strcmp(e.named[i - 1].name.c_str(), e.named[i].name.c_str()) >= 0)
			return false;
	return true;
}

file_check check_file(const pe_facts &facts, const pe_exports *exports)
{
	file_check c;
	auto problem = [&c](std::string text) { c.problems.push_back(std::move(text)); };
	const pe_headers &h = facts.headers;

	const char *format = h.magic == 0x10B ? "PE32" : h.magic == 0x20B ? "PE32+" : "other";
	const bool pe32 = h.magic == 0x10B && h.machine == MACHINE_I386;
	// Magic and machine must agree. A PE32+ magic with an i386 machine is reported below, leaves
	// this false, and so also goes through the 32-bit rules further down.
	c.pe32_plus = h.magic == 0x20B && (h.machine == MACHINE_AMD64 || h.machine == MACHINE_ARM64);
	if (!pe32 && !c.pe32_plus)
		problem(std::string("not a PE32 i386 or PE32+ x64 or ARM64 image: ") + format + ", machine " +
		        hex("0x%04X", h.machine));

	// No writable data (the library keeps no state), no constructors to run
	// at load time, no TLS.
	for (const pe_facts::section &s : facts.sections) {
		// The whole name must match. Writable data shows up here because .data is not in the list.
		if (std::find(allowed_sections.begin(), allowed_sections.end(), s.name) == allowed_sections.end())
			problem("has a section " + s.name);
		if (s.characteristics & SECTION_SHARED)
			problem("has a shared section (" + s.name + ")");
	}

	// The export table, in name-table order.
	const std::string module = exports ? exports->module_name : "";
	if (module != module_name)
		problem("module name \"" + module + "\", expected \"" + std::string(module_name) + "\"");
	// The null test comes first in each of these conditions, so exports is not read when there is
	// no table.
	if (!exports || exports->ordinal_base != ordinal_base)
		problem("ordinal base " + (exports ? std::to_string(exports->ordinal_base) : "") + ", expected " +
		        std::to_string(ordinal_base));
	if (!exports || exports->function_count != export_count)
		problem((exports ? std::to_string(exports->function_count) : "") + " exported addresses, expected " +
		        std::to_string(export_count));
	std::vector<std::string> got, expected;
	if (exports)
		for (const pe_export &x : exports->named)
			got.push_back(x.name + " " + std::to_string(x.ordinal));
	for (uint32_t i = 0; i < export_count; i++)
		expected.push_back(std::string(export_names[i]) + " " + std::to_string(ordinal_base + i));
	// Only the expected list is sorted; got keeps the file's order, so a name table out of order
	// is reported too. The space before the ordinal sorts below letters, which keeps the order of
	// the bare names: AVERAGE 2, MAX 4, MAXNUMTRIALS 1, MIN 3, STDEV 5.
	std::sort(expected.begin(), expected.end());
	c.exports = joined(got);
	if (got != expected)
		problem("exports " + c.exports + ", expected " + joined(expected));
	if (exports)
		for (const pe_export &x : exports->named) {
			// An entry without a name has already made the lists differ above.
			if (x.name.empty())
				continue;
			bool in_code = false;
			// Testing x.rva >= s.rva first keeps the subtraction from wrapping, and comparing the
			// difference avoids overflow in s.rva + s.size. With rva 0x1000 and size 0x200, 0x11FF
			// is inside and 0x1200 is not.
			for (const pe_facts::section &s : facts.sections)
				in_code = in_code || ((s.characteristics & SECTION_EXECUTE) && x.rva >= s.rva && x.rva - s.rva < s.size);
			if (!in_code)
				problem(x.name + " at RVA " + hex("0x%X", x.rva) + " is not in a code section");
		}

	// An import by ordinal shows as dll!<ordinal N> and can never match.
	std::vector<std::string> imports = facts.imports, extra, missing;
	// unique drops only neighbouring duplicates, so the sort must come first; it also gives
	// c.imports its byte order.
	std::sort(imports.begin(), imports.end());
	imports.erase(std::unique(imports.begin(), imports.end()), imports.end());
	for (const std::string &i : imports)
		if (std::find(allowed_imports.begin(), allowed_imports.end(), i) == allowed_imports.end())
			extra.push_back(i);
	// The other direction: an allowed function that is not imported is a problem too, so the two
	// sets must be equal.
	for (std::string_view a : allowed_imports)
		if (std::find(imports.begin(), imports.end(), a) == imports.end())
			missing.emplace_back(a);
	c.imports = joined(imports);
	if (!extra.empty())
		problem("imports outside the list: " + joined(extra));
	if (!missing.empty())
		problem("does not import: " + joined(missing));

	if (!c.pe32_plus) {
		const std::string subsystem = std::to_string(h.subsystem_major) + "." + std::to_string(h.subsystem_minor);
		if (subsystem != "4.0")
			problem("subsystem version " + subsystem + ", expected 4.0");
		if (h.file_alignment != 0x200)
			problem("file alignment " + hex("0x%X", h.file_alignment) + ", expected 0x200");
		if (h.section_alignment != 0x1000)
			problem("section alignment " + hex("0x%X", h.section_alignment) + ", expected 0x1000");
	}

	// The three directories old loaders do not know.
	if (facts.directories.size() != 3)
		problem("the reader listed " + std::to_string(facts.directories.size()) + " of the 3 directories");
	// An absent directory is listed with zeros, so either field being nonzero means it is there.
	for (const pe_facts::directory &d : facts.directories)
		if (d.rva != 0 || d.size != 0)
			problem(std::string("has a ") + d.name + " directory");

	const uint16_t flags = h.dll_characteristics;
	// Both bits must be set: 0x0140 passes, 0x0100 alone does not.
	if ((flags & (DYNAMIC_BASE | NX_COMPATIBLE)) != (DYNAMIC_BASE | NX_COMPATIBLE))
		problem("DllCharacteristics " + hex("0x%04X", flags) +
		        ", expected dynamic base (0x0040) and NX compatible (0x0100)");
	if (c.pe32_plus && !(flags & HIGH_ENTROPY))
		problem("DllCharacteristics " + hex("0x%04X", flags) + ", expected high-entropy addresses (0x0020)");
	return c;
}

} // namespace tavro::dll_rules
