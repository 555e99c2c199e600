// The case table through the ARM64 DLL, in a host without a C or C++
// runtime (none exists here for ARM64 Windows): it loads tavro32.dll from
// beside it, records the error box through the DLL's import table in place
// of MessageBoxA (no display under this Wine), and checks every case's 64-bit
// pattern and boxes, and each box's text, caption and style. Then the
// five exports by name and by ordinal. Prints one line per failure, with
// expected and got, and a last line with the counts.
#include <windows.h>

#include "cases.h"
#include "tavro32.h"

extern "C" {
// What the compiler may call for copies and fills: the C runtime's, here.
void *memcpy(void *to, const void *from, size_t n)
{
	auto *t = static_cast<unsigned char *>(to);
	const auto *f = static_cast<const unsigned char *>(from);
	while (n--)
		*t++ = *f++;
	return to;
}
void *memset(void *to, int c, size_t n)
{
	auto *t = static_cast<unsigned char *>(to);
	while (n--)
		*t++ = static_cast<unsigned char>(c);
	return to;
}
}

namespace {

constexpr char CAPTION[] = "tavro32_arm64_cases.exe";
constexpr char TEXT[] = "sqrt: DOMAIN error";
constexpr UINT STYLE = MB_OK | MB_ICONSTOP | MB_TASKMODAL; // 0x2010: the NT line's

char line[512];
int used;
float outcomes[5001 + 1];

void put(const char *text)
{
	while (*text && used < static_cast<int>(sizeof line) - 2)
		line[used++] = *text++;
}
void put_hex(unsigned long long bits)
{
	char digits[19] = "0x";
	for (int i = 0; i < 16; i++)
		digits[2 + i] = "0123456789ABCDEF"[(bits >> (60 - 4 * i)) & 0xF];
	digits[18] = '\0';
	put(digits);
}
void put_number(unsigned long long n)
{
	char digits[21];
	int d = 20;
	digits[d] = '\0';
	do
		digits[--d] = static_cast<char>('0' + n % 10);
	while (n /= 10);
	put(digits + d);
}
void end_line()
{
	line[used++] = '\n';
	DWORD written;
	WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(used), &written, nullptr);
	used = 0;
}

bool same(const char *a, const char *b)
{
	while (*a && *a == *b)
		a++, b++;
	return *a == *b;
}

struct recorded_box {
	int count;
	char text[128], caption[128];
	UINT style;
} box;

void copy(char *to, const char *from, int size)
{
	int i = 0;
	for (; from && from[i] && i < size - 1; i++)
		to[i] = from[i];
	to[i] = '\0';
}

int WINAPI record_box(HWND, LPCSTR text, LPCSTR caption, UINT style)
{
	box.count++;
	copy(box.text, text, sizeof box.text);
	copy(box.caption, caption, sizeof box.caption);
	box.style = style;
	return IDOK;
}

// The DLL's import of USER32.dll!MessageBoxA, pointed at record_box.
bool patch_message_box(HMODULE dll)
{
	auto *base = reinterpret_cast<unsigned char *>(dll);
	auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
	auto *nt = reinterpret_cast<IMAGE_NT_HEADERS64 *>(base + dos->e_lfanew);
	const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
	for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); d->Name; d++) {
		auto *names = reinterpret_cast<IMAGE_THUNK_DATA64 *>(base + d->OriginalFirstThunk);
		auto *slots = reinterpret_cast<IMAGE_THUNK_DATA64 *>(base + d->FirstThunk);
		for (; names->u1.AddressOfData; names++, slots++) {
			if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal))
				continue;
			auto *by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
			if (!same(reinterpret_cast<const char *>(by_name->Name), "MessageBoxA"))
				continue;
			DWORD old;
			if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old))
				return false;
			slots->u1.Function = reinterpret_cast<ULONGLONG>(&record_box);
			VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
			return true;
		}
	}
	return false;
}

int failed;

void fail_start(const char *name)
{
	failed++;
	put("FAIL ");
	put(name);
	put(": ");
}

using stat_fn = decltype(&AVERAGE);

} // namespace

extern "C" void host_main()
{
	HMODULE dll = LoadLibraryA("tavro32.dll");
	if (!dll || !patch_message_box(dll)) {
		put("FAIL cannot load tavro32.dll and record its MessageBoxA");
		end_line();
		ExitProcess(1);
	}
	const char *names[] = {"MAXNUMTRIALS", "AVERAGE", "MIN", "MAX", "STDEV"};
	FARPROC exports[5];
	for (int i = 0; i < 5; i++) {
		exports[i] = GetProcAddress(dll, names[i]);
		if (!exports[i] || exports[i] != GetProcAddress(dll, MAKEINTRESOURCEA(i + 1))) {
			fail_start(names[i]);
			put("not exported by name and by ordinal ");
			put_number(static_cast<unsigned>(i + 1));
			end_line();
		}
	}
	if (failed)
		ExitProcess(1);

	const int32_t limit = reinterpret_cast<decltype(&MAXNUMTRIALS)>(exports[0])();
	if (limit != 5000) {
		fail_start("MAXNUMTRIALS");
		put("expected 5000, got ");
		put_number(static_cast<unsigned>(limit));
		end_line();
	}

	for (size_t i = 0; i < tavro_case_count; i++) {
		const tavro_case &c = tavro_cases[i];
		tavro_case_outcomes(&c, outcomes);
		const int32_t count = c.count;
		union {
			double d;
			unsigned long long bits;
		} result;
		result.bits = 0x5A5A5A5A5A5A5A5Aull; // what a call that writes nothing leaves
		box = {};
		reinterpret_cast<stat_fn>(exports[1 + c.stat])(&result.d, outcomes, &count);
		if (result.bits != c.expect) {
			fail_start(c.name);
			put("expected ");
			put_hex(c.expect);
			put(", got ");
			put_hex(result.bits);
			end_line();
		}
		if (box.count != c.boxes) {
			fail_start(c.name);
			put("expected ");
			put_number(static_cast<unsigned>(c.boxes));
			put(" error boxes, got ");
			put_number(static_cast<unsigned>(box.count));
			end_line();
		} else if (box.count && (!same(box.text, TEXT) || !same(box.caption, CAPTION) || box.style != STYLE)) {
			fail_start(c.name);
			put("expected the box \"");
			put(TEXT);
			put("\", captioned \"");
			put(CAPTION);
			put("\", style ");
			put_hex(STYLE);
			put("; got \"");
			put(box.text);
			put("\", \"");
			put(box.caption);
			put("\", ");
			put_hex(box.style);
			end_line();
		}
	}
	put_number(tavro_case_count);
	put(" cases and the five exports through the ARM64 DLL, ");
	put_number(static_cast<unsigned>(failed));
	put(" failed");
	end_line();
	ExitProcess(failed ? 1 : 0);
}
