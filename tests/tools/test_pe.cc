// The PE reader (host/pe.h), natively, on the fuzzer's seeds: the DLLs as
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

#include "pe.h"

namespace {

const std::string seeds = TAVRO_PE_SEEDS;

struct pe_reading {
	bool laid_out = false, exports_read = false;
	std::string error;
	pe_exports exports;
	pe_facts_reading facts;
};

pe_reading read(const std::string &path)
{
	pe_reading r;
	std::vector<uint8_t> image;
	r.laid_out = load_image_file(path.c_str(), image, r.error);
	if (!r.laid_out)
		return r;
	r.exports_read = read_exports(image.data(), r.exports, r.error);
	r.facts = read_facts(image);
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
		EXPECT_EQ(r.facts.error, "");
		for (const pe_facts::directory &d : r.facts.facts.directories)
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

// A thread-local storage directory is told, as check-dll refuses it.
TEST(PeReader, TellsThreadLocalStorage)
{
	std::ifstream in(seeds + "/win32", std::ios::binary);
	std::vector<char> dll((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_GT(dll.size(), 0x200u);
	uint32_t pe = 0;
	std::memcpy(&pe, dll.data() + 0x3C, 4);
	const std::size_t tls = pe + 24 + 96 + 9 * 8; // PE32: the directories after 96 bytes of the optional header
	const uint32_t rva = 0x1000, size = 24;
	std::memcpy(dll.data() + tls, &rva, 4);
	std::memcpy(dll.data() + tls + 4, &size, 4);
	const std::string path = ::testing::TempDir() + "tls.dll";
	std::ofstream(path, std::ios::binary).write(dll.data(), static_cast<std::streamsize>(dll.size()));
	pe_reading r = read(path);
	ASSERT_TRUE(r.laid_out) << r.error;
	bool told = false;
	for (const pe_facts::directory &d : r.facts.facts.directories)
		told |= std::string(d.name) == "thread-local storage" && d.rva == rva && d.size == size;
	EXPECT_TRUE(told);
	std::remove(path.c_str());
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
	std::string error;
	EXPECT_TRUE(load_image_file((seeds + "/" + kind).c_str(), d.image, error)) << error;
	if (d.image.empty())
		return d;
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
// and of the import's DLL name that lies last.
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
			pe_exports out;
			return read_exports(cut.data(), out, why);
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
		EXPECT_EQ(read_facts(cut).error, "an import's DLL name lies outside the image");
		cut.push_back(0);
		EXPECT_EQ(read_facts(cut).error, "");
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
		EXPECT_EQ(read_facts(dll.image).error, "an import thunk lies outside the image");
	}
}

} // namespace
