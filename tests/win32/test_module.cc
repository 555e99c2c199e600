// The DLL as the Windows loader and a host see it: loaded by name, its
// export directory and its imports, the same for both DLLs. The calling
// convention of each is in test_stdcall.cc (i686) and
// ../win64/test_x64_call.cc.
#include <windows.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "hostlib/pe.h"
#include "test_api.h"

using namespace tavro;

namespace {

TEST(Module, LoadsByNameFromBesideTheHost)
{
	HMODULE m = LoadLibraryA("tavro32.dll");
	ASSERT_NE(m, nullptr) << "LoadLibraryA failed: " << GetLastError();
	char path[MAX_PATH], exe[MAX_PATH];
	GetModuleFileNameA(m, path, sizeof path);
	GetModuleFileNameA(NULL, exe, sizeof exe);
	*std::strrchr(path, '\\') = '\0';
	*std::strrchr(exe, '\\') = '\0';
	EXPECT_STREQ(path, exe);
	FreeLibrary(m);
}

TEST(Module, ExportDirectoryHoldsExactlyTheFiveExports)
{
	const result<pe_exports> read = read_exports(test_dll());
	ASSERT_TRUE(read) << read.error();
	const pe_exports &e = *read;
	EXPECT_EQ(e.module_name, "tavro32.dll");
	EXPECT_EQ(e.ordinal_base, 1u);
	EXPECT_EQ(e.function_count, 5u);
	ASSERT_EQ(e.named.size(), 5u);
	// The name table is sorted, as lookup by name requires.
	const struct { const char *name; uint32_t ordinal; } want[] = {
		{"AVERAGE", 2}, {"MAX", 4}, {"MAXNUMTRIALS", 1}, {"MIN", 3}, {"STDEV", 5},
	};
	for (size_t i = 0; i < 5; i++) {
		EXPECT_EQ(e.named[i].name, want[i].name) << "name table entry " << i;
		EXPECT_EQ(e.named[i].ordinal, want[i].ordinal) << want[i].name;
		EXPECT_NE(e.named[i].rva, 0u) << want[i].name;
	}
	for (uint32_t rva : e.functions)
		EXPECT_NE(rva, 0u);
}

TEST(Module, ImportsOnlySystemDlls)
{
	for (const std::string &name : imported_dlls(test_dll())) {
		EXPECT_TRUE(_stricmp(name.c_str(), "KERNEL32.dll") == 0 || _stricmp(name.c_str(), "USER32.dll") == 0)
			<< "imports from " << name;
	}
}

TEST(Module, NameAndOrdinalGiveTheSameAddress)
{
	const char *names[] = {"MAXNUMTRIALS", "AVERAGE", "MIN", "MAX", "STDEV"};
	for (int ordinal = 1; ordinal <= 5; ordinal++) {
		FARPROC by_name = GetProcAddress(test_dll(), names[ordinal - 1]);
		FARPROC by_ordinal = GetProcAddress(test_dll(), MAKEINTRESOURCEA(ordinal));
		ASSERT_NE(by_name, nullptr) << names[ordinal - 1];
		EXPECT_EQ(by_name, by_ordinal) << names[ordinal - 1] << " and ordinal " << ordinal;
	}
	// Decorated and internal names are not exported.
	for (const char *hidden : {"AVERAGE@12", "_AVERAGE@12", "tavro_dll_entry", "tavro_guarded_sqrt"})
		EXPECT_EQ(GetProcAddress(test_dll(), hidden), nullptr) << hidden;
	EXPECT_EQ(GetProcAddress(test_dll(), MAKEINTRESOURCEA(6)), nullptr);
}

} // namespace
