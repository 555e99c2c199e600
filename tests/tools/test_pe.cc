// The PE reader (hostlib/pe.h), natively, on the fuzzer's seeds: the DLLs as
// built and copies corrupted where the reader checks. Each check that
// keeps a read inside the file refuses its copy with its own words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hostlib/dll_rules.h"
#include "hostlib/pe.h"

using namespace tavro;

namespace {

const std::string seeds = TAVRO_PE_SEEDS;

struct pe_reading {
	bool laid_out = false, exports_read = false;
	std::string error;
	pe_exports exports;
	result<pe_facts> facts = failure{"not laid out"};
};

pe_reading read(const std::string &path)
{
	pe_reading r;
	const result<pe_file> file = pe_file::read(path);
	const result<std::vector<uint8_t>> &image = file ? file->image() : failure{file.error()};
	r.laid_out = bool(image);
	r.error = image.error();
	if (!r.laid_out)
		return r;
	r.exports_read = bool(file->exports());
	r.error = file->exports().error();
	if (r.exports_read)
		r.exports = *file->exports();
	r.facts = read_facts(*image);
	return r;
}

TEST(PeReader, ReadsTheBuiltDlls)
{
	for (const char *kind : {"win32", "win64", "winarm64"}) {
		SCOPED_TRACE(kind);
		pe_reading r = read(seeds + "/" + kind);
		ASSERT_TRUE(r.laid_out && r.exports_read) << r.error;
		EXPECT_EQ(r.exports.module_name, "tavro32.dll");
		EXPECT_EQ(r.exports.named.size(), 5u);
		EXPECT_EQ(r.facts.error(), "");
		for (const pe_facts::directory &d : r.facts->directories)
			EXPECT_EQ(d.rva, 0u) << d.name; // no thread-local storage, bound or delayed imports
	}
}

TEST(PeReader, RefusesWhatLiesOutside)
{
	struct refusal {
		const char *seed;
		bool laid_out;
		const char *error;
	};
	const refusal refusals[] = {
		{"lfanew-past-end", false, "not a PE file"},
		{"sections-many", false, "the PE headers do not fit the file"},
		{"cut-headers", false, "not a PE file"},
		{"export-rva-out", true, "the export directory lies outside the image"},
		{"directories-none", true, "no export directory"},
		{"export-functions-many", true, "the export tables lie outside the image"},
		{"export-names-many", true, "the export tables lie outside the image"},
		{"cut-1024", false, "section 0 does not fit the file or the image"},
	};
	for (const char *kind : {"win32", "win64"})
		for (const refusal &f : refusals) {
			SCOPED_TRACE(std::string(kind) + "-" + f.seed);
			pe_reading r = read(seeds + "/" + kind + "-" + f.seed);
			EXPECT_EQ(r.laid_out, f.laid_out);
			EXPECT_FALSE(r.exports_read);
			EXPECT_EQ(r.error, f.error);
		}
}

// What the headers within the first page say the file is for: the one
// reading tavro-conform asks before it asks the loader.
TEST(PeFile, TellsTheMachine)
{
	struct kind {
		const char *seed;
		uint16_t machine;
		int bits;
	};
	const kind kinds[] = {
		{"win32", 0x014C, 32},          {"win64", 0x8664, 64},
		{"winarm64", 0xAA64, -1},       {"win32-cut-1024", 0x014C, 32},
		{"win64-cut-headers", 0, 0},    {"win32-lfanew-past-end", 0, 0},
	};
	for (const kind &k : kinds) {
		SCOPED_TRACE(k.seed);
		const result<pe_file> file = pe_file::read(seeds + "/" + k.seed);
		ASSERT_TRUE(file) << file.error();
		EXPECT_EQ(file->machine(), k.machine);
		EXPECT_EQ(file->bits(), k.bits);
	}
	const result<pe_file> none = pe_file::read(seeds + "/no-such-file");
	EXPECT_EQ(none.error(), "cannot open " + seeds + "/no-such-file");
	EXPECT_EQ(pe_file().bits(), 0);
	EXPECT_EQ(pe_file().image().error(), "not a PE file");
	EXPECT_EQ(pe_file().exports().error(), "not a PE file");
}

// The machine is read within the file's first page, as a tool refusing a
// file that is no DLL reads no more of it: headers moved past that page
// are no PE image's, moved within it they are.
TEST(PeFile, TellsTheMachineFromTheFirstPageOnly)
{
	std::ifstream in(seeds + "/win32", std::ios::binary);
	const std::vector<uint8_t> dll((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_GT(dll.size(), 0x200u);
	uint32_t lfanew;
	std::memcpy(&lfanew, dll.data() + 0x3C, 4);
	for (const uint32_t by : {64u, 4096u}) {
		SCOPED_TRACE(by);
		std::vector<uint8_t> moved = dll;
		moved.insert(moved.begin() + lfanew, by, 0);
		const uint32_t past = lfanew + by;
		std::memcpy(moved.data() + 0x3C, &past, 4);
		EXPECT_EQ(pe_file(moved).machine(), by < 4096 ? 0x014C : 0);
	}
}

// An e_lfanew that is negative points before the file: no PE file, and
// nothing read there (the sanitizer build would tell).
TEST(PeReader, RefusesANegativeHeaderOffset)
{
	std::ifstream in(seeds + "/win32", std::ios::binary);
	std::vector<char> dll((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_GT(dll.size(), 0x200u);
	const int32_t before = -8;
	std::memcpy(dll.data() + 0x3C, &before, 4);
	const std::string path = ::testing::TempDir() + "lfanew-negative.dll";
	std::ofstream(path, std::ios::binary).write(dll.data(), static_cast<std::streamsize>(dll.size()));
	pe_reading r = read(path);
	EXPECT_FALSE(r.laid_out);
	EXPECT_EQ(r.error, "not a PE file");
	std::remove(path.c_str());
}

// A thread-local storage directory is told, as check-dll refuses it, in
// either kind of file, and so is one that gives its address with a size
// of 0: the loader runs the callbacks of a directory whose address is set,
// whatever its size says.
TEST(PeReader, TellsThreadLocalStorage)
{
	struct directory {
		const char *kind;
		uint32_t rva, size;
	};
	const directory directories[] = {
		{"win32", 0x1000, 24}, {"win32", 0x1000, 0}, {"win64", 0x1000, 40},
		{"win64", 0x1000, 0},  {"winarm64", 0x1000, 0},
	};
	for (const directory &t : directories) {
		SCOPED_TRACE(std::string(t.kind) + ", size " + std::to_string(t.size));
		std::ifstream in(seeds + "/" + t.kind, std::ios::binary);
		std::vector<char> dll((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		ASSERT_GT(dll.size(), 0x200u);
		uint32_t pe = 0;
		std::memcpy(&pe, dll.data() + 0x3C, 4);
		// The directories follow 96 bytes of a PE32 optional header, 112 of a PE32+ one.
		const bool pe32 = std::string(t.kind) == "win32";
		const std::size_t tls = pe + 24 + (pe32 ? 96 : 112) + 9 * 8;
		std::memcpy(dll.data() + tls, &t.rva, 4);
		std::memcpy(dll.data() + tls + 4, &t.size, 4);
		const std::string path = ::testing::TempDir() + "tls.dll";
		std::ofstream(path, std::ios::binary).write(dll.data(), static_cast<std::streamsize>(dll.size()));
		pe_reading r = read(path);
		std::remove(path.c_str());
		ASSERT_TRUE(r.laid_out && r.exports_read) << r.error;
		bool told = false;
		for (const pe_facts::directory &d : r.facts->directories)
			told |= std::string(d.name) == "thread-local storage" && d.rva == t.rva && d.size == t.size;
		EXPECT_TRUE(told);
		const dll_rules::file_check c = dll_rules::check_file(*r.facts, &r.exports);
		EXPECT_EQ(c.problems, std::vector<std::string>{"has a thread-local storage directory"});
	}
}

uint32_t u32(const std::vector<uint8_t> &image, std::size_t at)
{
	uint32_t v = 0;
	std::memcpy(&v, image.data() + at, 4);
	return v;
}

// A built DLL laid out as the reader lays it out, with where its optional
// header and its export and import directories are.
struct laid_out_dll {
	std::vector<uint8_t> image;
	uint32_t opt = 0, exports = 0, imports = 0;
};

laid_out_dll lay_out(const char *kind)
{
	laid_out_dll d;
	const result<pe_file> file = pe_file::read(seeds + "/" + kind);
	EXPECT_TRUE(file && file->image()) << file.error() << (file ? file->image().error() : "");
	if (!file || !file->image())
		return d;
	d.image = *file->image();
	d.opt = u32(d.image, 0x3C) + 24;
	const bool pe32 = d.image[d.opt] == 0x0B && d.image[d.opt + 1] == 0x01;
	const uint32_t dirs = d.opt + (pe32 ? 96 : 112);
	d.exports = u32(d.image, dirs);
	d.imports = u32(d.image, dirs + 8);
	return d;
}

// A name that runs to the image's end without its NUL is refused, never
// taken for a name that ends there: each DLL laid out, then its image made
// to end just before the NUL of its module name, of its last export name
// and of the import's DLL name that lies last. Beyond the image's end the
// export directory's buffer holds no NUL until its very last byte, so a
// reader that looked past the end for one would find a longer name.
TEST(PeReader, RefusesANameWithoutItsNul)
{
	for (const char *kind : {"win32", "win64"}) {
		SCOPED_TRACE(kind);
		const laid_out_dll dll = lay_out(kind);
		ASSERT_FALSE(dll.image.empty());
		const std::vector<uint8_t> &image = dll.image;
		const uint32_t opt = dll.opt, exports = dll.exports, imports = dll.imports;
		auto nul_of = [&](uint32_t rva) {
			return rva + (uint32_t)strnlen(reinterpret_cast<const char *>(image.data() + rva), image.size() - rva);
		};
		// The image as read_exports sees it, SizeOfImage ending at `end`.
		auto exports_ending_at = [&](uint32_t end, std::string &why) {
			std::vector<uint8_t> cut = image;
			std::memcpy(cut.data() + opt + 56, &end, 4);
			std::fill(cut.begin() + end, cut.end() - 1, 'x');
			const result<pe_exports> read = read_exports(cut.data());
			why = read.error();
			return bool(read);
		};

		std::string why;
		EXPECT_FALSE(exports_ending_at(nul_of(u32(image, exports + 12)), why));
		EXPECT_EQ(why, "the module name lies outside the image");

		const uint32_t names = u32(image, exports + 24), name_table = u32(image, exports + 32);
		uint32_t last = 0, last_index = 0;
		for (uint32_t i = 0; i < names; i++)
			if (u32(image, name_table + 4 * i) > last) {
				last = u32(image, name_table + 4 * i);
				last_index = i;
			}
		ASSERT_GT(last, 0u);
		why.clear();
		EXPECT_FALSE(exports_ending_at(nul_of(last), why));
		EXPECT_EQ(why, "export name " + std::to_string(last_index) + " lies outside the image");
		// One byte more, its NUL, and it is read.
		why.clear();
		EXPECT_TRUE(exports_ending_at(nul_of(last) + 1, why)) << why;

		// The import whose DLL name lies last, so that every other name
		// is still whole.
		ASSERT_NE(imports, 0u);
		uint32_t last_dll = 0;
		for (uint32_t d = imports; u32(image, d + 12); d += 20)
			last_dll = std::max(last_dll, u32(image, d + 12));
		std::vector<uint8_t> cut(image.begin(), image.begin() + nul_of(last_dll));
		EXPECT_EQ(read_facts(cut).error(), "an import's DLL name lies outside the image");
		cut.push_back(0);
		EXPECT_EQ(read_facts(cut).error(), "");
	}
}

// An import whose thunks lie outside the image is refused before they are
// read.
TEST(PeReader, RefusesThunksOutside)
{
	for (const char *kind : {"win32", "win64"}) {
		SCOPED_TRACE(kind);
		laid_out_dll dll = lay_out(kind);
		ASSERT_NE(dll.imports, 0u);
		const uint32_t outside = 0x7FFFFFF0;
		std::memcpy(dll.image.data() + dll.imports, &outside, 4); // OriginalFirstThunk
		EXPECT_EQ(read_facts(dll.image).error(), "an import thunk lies outside the image");
	}
}

} // namespace

namespace {

// The built DLL's facts and exports, for the file check's rules.
struct dll_reading {
	pe_facts facts;
	pe_exports exports;
};

dll_reading built(const char *kind)
{
	pe_reading r = read(seeds + "/" + kind);
	EXPECT_TRUE(r.laid_out && r.exports_read && r.facts) << kind << ": " << r.error << r.facts.error();
	return {r.facts ? *r.facts : pe_facts{}, r.exports};
}

std::string problems(const dll_rules::file_check &c)
{
	std::string all;
	for (const std::string &p : c.problems)
		all += (all.empty() ? "" : "\n") + p;
	return all;
}

} // namespace

TEST(DllRules, TheBuiltDllsPass)
{
	for (const char *kind : {"win32", "win64", "winarm64"}) {
		SCOPED_TRACE(kind);
		dll_reading d = built(kind);
		dll_rules::file_check c = dll_rules::check_file(d.facts, &d.exports);
		EXPECT_EQ(problems(c), "");
		EXPECT_EQ(c.pe32_plus, std::string(kind) != "win32");
		EXPECT_EQ(c.exports, "AVERAGE 2 MAX 4 MAXNUMTRIALS 1 MIN 3 STDEV 5");
		EXPECT_EQ(c.imports, "kernel32.dll!GetCurrentThreadId kernel32.dll!GetModuleFileNameA kernel32.dll!GetVersion "
		                     "user32.dll!EnumThreadWindows user32.dll!MessageBoxA user32.dll!wsprintfA");
	}
}

// Each rule broken on its own, in the built DLL's facts: the one sentence
// scripts/check-dll prints for it.
TEST(DllRules, EachRuleNamesWhatIsWrong)
{
	struct breach {
		const char *kind;
		void (*make)(dll_reading &);
		const char *problem;
	};
	const breach breaches[] = {
		{"win32", [](dll_reading &d) { d.facts.headers.machine = 0x8664; },
		 "not a PE32 i386 or PE32+ x64 or ARM64 image: PE32, machine 0x8664"},
		{"win64", [](dll_reading &d) { d.facts.headers.magic = 0x107; },
		 // Not PE32+ either: the 32-bit header fields are checked as well.
		 "not a PE32 i386 or PE32+ x64 or ARM64 image: other, machine 0x8664\nsubsystem version 5.2, expected 4.0"},
		{"win32", [](dll_reading &d) { d.facts.sections.push_back({".data", 0xC0000040u, 0x9000, 0x10}); },
		 "has a section .data"},
		{"win32", [](dll_reading &d) { d.facts.sections[1].characteristics |= 0x10000000u; },
		 "has a shared section (.rdata)"},
		{"win64", [](dll_reading &d) { d.exports.module_name = "other.dll"; },
		 "module name \"other.dll\", expected \"tavro32.dll\""},
		{"win32", [](dll_reading &d) { d.exports.ordinal_base = 0; }, "ordinal base 0, expected 1"},
		{"win32", [](dll_reading &d) { d.exports.function_count = 6; }, "6 exported addresses, expected 5"},
		{"win32", [](dll_reading &d) { std::swap(d.exports.named[0].ordinal, d.exports.named[1].ordinal); },
		 "exports AVERAGE 4 MAX 2 MAXNUMTRIALS 1 MIN 3 STDEV 5, expected AVERAGE 2 MAX 4 MAXNUMTRIALS 1 MIN 3 STDEV 5"},
		{"winarm64", [](dll_reading &d) { d.exports.named[4].rva = 0x10; }, "STDEV at RVA 0x10 is not in a code section"},
		{"win32", [](dll_reading &d) { d.facts.imports.push_back("kernel32.dll!<ordinal 7>"); },
		 "imports outside the list: kernel32.dll!<ordinal 7>"},
		{"win64", [](dll_reading &d) { std::erase(d.facts.imports, "user32.dll!wsprintfA"); },
		 "does not import: user32.dll!wsprintfA"},
		{"win32", [](dll_reading &d) { d.facts.headers.subsystem_major = 5; }, "subsystem version 5.0, expected 4.0"},
		{"win32", [](dll_reading &d) { d.facts.headers.file_alignment = 0x1000; },
		 "file alignment 0x1000, expected 0x200"},
		{"win32", [](dll_reading &d) { d.facts.headers.section_alignment = 0x200; },
		 "section alignment 0x200, expected 0x1000"},
		{"win64", [](dll_reading &d) { d.facts.directories[0].rva = 0x5000; },
		 "has a thread-local storage directory"},
		{"win32", [](dll_reading &d) { d.facts.headers.dll_characteristics &= ~0x0100; },
		 "DllCharacteristics 0x0040, expected dynamic base (0x0040) and NX compatible (0x0100)"},
		{"winarm64", [](dll_reading &d) { d.facts.headers.dll_characteristics &= ~0x0020; },
		 "DllCharacteristics 0x0140, expected high-entropy addresses (0x0020)"},
	};
	for (const breach &b : breaches) {
		SCOPED_TRACE(b.problem);
		dll_reading d = built(b.kind);
		b.make(d);
		EXPECT_EQ(problems(dll_rules::check_file(d.facts, &d.exports)), b.problem);
	}
}

// A file without a readable export directory is named for each rule of it.
TEST(DllRules, NoExportDirectory)
{
	dll_reading d = built("win32");
	EXPECT_EQ(problems(dll_rules::check_file(d.facts, nullptr)),
	          "module name \"\", expected \"tavro32.dll\"\nordinal base , expected 1\n exported addresses, expected 5\n"
	          "exports , expected AVERAGE 2 MAX 4 MAXNUMTRIALS 1 MIN 3 STDEV 5");
}

// tavro-conform's checks of the export directory.
TEST(DllRules, NameTableAndExportNames)
{
	dll_reading d = built("win64");
	EXPECT_TRUE(dll_rules::name_table_sorted(d.exports));
	ASSERT_NE(dll_rules::find_export(d.exports, "MIN"), nullptr);
	EXPECT_EQ(dll_rules::find_export(d.exports, "MIN")->ordinal, 3u);
	EXPECT_EQ(dll_rules::find_export(d.exports, "MEDIAN"), nullptr);
	EXPECT_TRUE(dll_rules::is_export_name("STDEV"));
	EXPECT_FALSE(dll_rules::is_export_name("stdev"));
	std::swap(d.exports.named[1], d.exports.named[2]);
	EXPECT_FALSE(dll_rules::name_table_sorted(d.exports));
	d.exports.named[2] = d.exports.named[1];
	EXPECT_FALSE(dll_rules::name_table_sorted(d.exports)); // a name twice
}
