/*
 * Reads a file's version resource the way Windows shows it in the file's
 * properties (GetFileVersionInfoA, VerQueryValueA) and checks it against
 * the version the file should carry.
 *
 * usage: read_version FILE VERSION COMMIT INTERNALNAME ORIGINALFILENAME
 */
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failed;

/* Every string of the resource's one table, U.S. English in Unicode. */
const char *const STRING_TABLE = "\\StringFileInfo\\040904B0\\";

void expect_string(void *info, const char *name, const char *want)
{
	std::string key = std::string(STRING_TABLE) + name;
	char *value = nullptr;
	UINT len = 0;
	if (!VerQueryValueA(info, key.c_str(), reinterpret_cast<void **>(&value), &len) || !value) {
		printf("FAIL: no %s\n", name);
		failed = 1;
		return;
	}
	printf("%-17s %s\n", name, value);
	if (std::strcmp(value, want) != 0) {
		printf("FAIL: %s is \"%s\", expected \"%s\"\n", name, value, want);
		failed = 1;
	}
}

/* One node of the resource's tree: a length, a value length, a type, a
   UTF-16 key, then its value and its children, each on a 4-byte boundary
   of the resource. */
struct node {
	size_t start, end, children;
	std::string key;
};

bool read_node(const std::vector<char> &data, size_t at, node &out)
{
	auto word = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(data[i]) | static_cast<unsigned char>(data[i + 1]) << 8); };
	if (at + 6 > data.size())
		return false;
	const unsigned length = word(at), value_length = word(at + 2), type = word(at + 4);
	if (length < 6 || at + length > data.size())
		return false;
	out.start = at;
	out.end = at + length;
	out.key.clear();
	size_t i = at + 6;
	for (; i + 1 < out.end && word(i) != 0; i += 2)
		out.key += static_cast<char>(word(i));
	i = (i + 2 + 3) & ~size_t{3};
	i += type == 1 ? 2 * value_length : value_length; /* 1: text, in UTF-16 units */
	out.children = (i + 3) & ~size_t{3};
	return true;
}

/* The keys of a node's children, in order. */
std::vector<std::string> child_keys(const std::vector<char> &data, const node &parent, std::vector<node> *nodes = nullptr)
{
	std::vector<std::string> keys;
	for (size_t at = parent.children; at < parent.end;) {
		node child;
		if (!read_node(data, at, child))
			break;
		keys.push_back(child.key);
		if (nodes)
			nodes->push_back(child);
		at = (child.end + 3) & ~size_t{3};
	}
	return keys;
}

std::string joined(const std::vector<std::string> &keys)
{
	std::string text;
	for (const auto &k : keys)
		text += (text.empty() ? "" : ", ") + k;
	return text;
}

/* The tree holds exactly these tables and strings, each once. */
void expect_keys(const char *what, const std::vector<std::string> &got, const std::vector<std::string> &want)
{
	if (got != want) {
		printf("FAIL: %s are [%s], expected [%s]\n", what, joined(got).c_str(), joined(want).c_str());
		failed = 1;
	}
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 6) {
		fprintf(stderr, "usage: read_version FILE VERSION COMMIT INTERNALNAME ORIGINALFILENAME\n");
		return 2;
	}
	const char *file = argv[1];
	unsigned major, minor, patch;
	if (std::sscanf(argv[2], "%u.%u.%u", &major, &minor, &patch) != 3) {
		fprintf(stderr, "read_version: not a version: %s\n", argv[2]);
		return 2;
	}

	DWORD handle = 0;
	DWORD size = GetFileVersionInfoSizeA(file, &handle);
	if (size == 0) {
		printf("FAIL: %s has no version resource (error %lu)\n", file, static_cast<unsigned long>(GetLastError()));
		return 1;
	}
	std::vector<char> buffer(size);
	void *info = buffer.data();
	if (!GetFileVersionInfoA(file, 0, size, info)) {
		printf("FAIL: cannot read the version resource of %s\n", file);
		return 1;
	}

	VS_FIXEDFILEINFO *fixed = nullptr;
	UINT len = 0;
	if (!VerQueryValueA(info, "\\", reinterpret_cast<void **>(&fixed), &len) || len < sizeof *fixed ||
	    fixed->dwSignature != VS_FFI_SIGNATURE) {
		printf("FAIL: no fixed file information\n");
		return 1;
	}
	DWORD want_ms = MAKELONG(minor, major), want_ls = MAKELONG(0, patch);
	printf("%-17s %u.%u.%u.%u\n", "file version", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
	       HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
	if (fixed->dwFileVersionMS != want_ms || fixed->dwFileVersionLS != want_ls ||
	    fixed->dwProductVersionMS != want_ms || fixed->dwProductVersionLS != want_ls) {
		printf("FAIL: file or product version is not %u.%u.%u.0\n", major, minor, patch);
		failed = 1;
	}
	if (fixed->dwFileType != VFT_DLL) {
		printf("FAIL: file type %lu, not a DLL\n", static_cast<unsigned long>(fixed->dwFileType));
		failed = 1;
	}

	if (fixed->dwFileOS != VOS_NT_WINDOWS32 || fixed->dwFileFlags != 0) {
		printf("FAIL: file OS 0x%lx, flags 0x%lx; expected 0x%lx, 0\n", static_cast<unsigned long>(fixed->dwFileOS),
		       static_cast<unsigned long>(fixed->dwFileFlags), static_cast<unsigned long>(VOS_NT_WINDOWS32));
		failed = 1;
	}

	const std::string comments = std::string("Built from commit ") + argv[3];
	const struct {
		const char *name, *value;
	} strings[] = {
		{"Comments", comments.c_str()},
		{"CompanyName", "The tavro32 developers"},
		{"FileDescription", "tavro32: mean, minimum, maximum and standard deviation of trial outcomes"},
		{"FileVersion", argv[2]},
		{"InternalName", argv[4]},
		{"LegalCopyright", "Copyright (C) The tavro32 developers"},
		{"OriginalFilename", argv[5]},
		{"ProductName", "tavro32"},
		{"ProductVersion", argv[2]},
	};
	std::vector<std::string> names;
	for (const auto &s : strings) {
		expect_string(info, s.name, s.value);
		names.push_back(s.name);
	}

	/* Nothing else in the tree: one string table, the strings above. */
	node root, table;
	std::vector<node> blocks, tables;
	if (!read_node(buffer, 0, root) || root.key != "VS_VERSION_INFO") {
		printf("FAIL: the resource does not start with VS_VERSION_INFO\n");
		return 1;
	}
	expect_keys("the blocks", child_keys(buffer, root, &blocks), {"StringFileInfo", "VarFileInfo"});
	if (!blocks.empty() && blocks[0].key == "StringFileInfo") {
		expect_keys("the string tables", child_keys(buffer, blocks[0], &tables), {"040904B0"});
		if (!tables.empty())
			expect_keys("the strings", child_keys(buffer, tables[0]), names);
	}

	/* The one language the table is for: U.S. English (0x409), Unicode (1200). */
	WORD *translation = nullptr;
	if (!VerQueryValueA(info, "\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation), &len) ||
	    len != 4 || translation[0] != 0x0409 || translation[1] != 1200) {
		printf("FAIL: the translation is not 0x0409, 1200 alone\n");
		failed = 1;
	} else {
		printf("%-17s 0x%04X, %u\n", "Translation", translation[0], translation[1]);
	}
	return failed;
}
