/*
 * Reads a file's version resource the way Windows shows it in the file's
 * properties (GetFileVersionInfoA, VerQueryValueA) and checks it against
 * the version the file should carry.
 *
 * usage: read_version FILE VERSION INTERNALNAME ORIGINALFILENAME
 */
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failed;

/* want null: the string must be there and not empty. */
void expect_string(void *info, const char *name, const char *want)
{
	std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
	char *value = nullptr;
	UINT len = 0;
	if (!VerQueryValueA(info, key.c_str(), reinterpret_cast<void **>(&value), &len) || !value) {
		printf("FAIL: no %s\n", name);
		failed = 1;
		return;
	}
	printf("%-17s %s\n", name, value);
	if (want && std::strcmp(value, want) != 0) {
		printf("FAIL: %s is \"%s\", expected \"%s\"\n", name, value, want);
		failed = 1;
	} else if (!want && !*value) {
		printf("FAIL: %s is empty\n", name);
		failed = 1;
	}
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 5) {
		fprintf(stderr, "usage: read_version FILE VERSION INTERNALNAME ORIGINALFILENAME\n");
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

	expect_string(info, "FileVersion", argv[2]);
	expect_string(info, "ProductVersion", argv[2]);
	expect_string(info, "InternalName", argv[3]);
	expect_string(info, "OriginalFilename", argv[4]);
	expect_string(info, "ProductName", nullptr);
	expect_string(info, "FileDescription", nullptr);
	expect_string(info, "CompanyName", nullptr);
	expect_string(info, "LegalCopyright", nullptr);
	return failed;
}
