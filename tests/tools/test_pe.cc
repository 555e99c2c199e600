// The PE reader (hostlib/pe.h), natively, on the fuzzer's seeds: the DLLs as
// built and copies corrupted where the reader checks. Each check that
// keeps a read inside the file refuses its copy with its own words.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hostlib/pe.h"

using namespace tavro;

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

} // namespace
