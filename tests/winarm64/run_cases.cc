// The case table through the ARM64 DLL, in a host without a C or C++
// runtime (none exists here for ARM64 Windows): it loads tavro32.dll from
// beside it, records the error box through the DLL's import table in place
// of MessageBoxA (no display under this Wine), and checks every case's 64-bit
// pattern and boxes, and each box's text, caption and style. Then the
// five exports by name and by ordinal. Prints one line per failure, with
// expected and got, and a last line with the counts.
#include <windows.h>

#include "harness/cases.h"
#include "tavro32.h"

using namespace tavro;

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

// MIN and MAX against their loop on random outcomes, as
// tests/common/test_extremes.cc compares them elsewhere (no GoogleTest
// here): outcomes rich in NaNs, zeros, infinities, subnormals and ties, at
// random counts, under random FPCR settings (rounding, FZ, DN), ending
// where an inaccessible page begins; and the result location at every byte
// offset across the outcomes.
unsigned long long random_state = 0x29A64ull;
unsigned random32()
{
	unsigned long long z = (random_state += 0x9E3779B97F4A7C15ull);
	z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
	z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
	return static_cast<unsigned>((z ^ (z >> 31)) >> 32);
}
unsigned below(unsigned n)
{
	return static_cast<unsigned>((static_cast<unsigned long long>(random32()) * n) >> 32);
}

unsigned random_outcome(int mix)
{
	const unsigned sign = random32() & 0x80000000u;
	switch (mix == 1 && below(4) ? 2 : below(9)) {
	case 0:
		return sign | 0x7FC00000u | (random32() & 0x003FFFFFu);
	case 1:
		return sign | 0x7F800000u | (1 + below(0x003FFFFFu));
	case 2:
		return sign;
	case 3:
		return sign | 0x7F800000u;
	case 4:
		return sign | (1 + below(0x007FFFFFu));
	case 5:
		return sign | (0x3F800000u + (below(3) << 23));
	default:
		return sign | (1 + below(254)) << 23 | (random32() & 0x007FFFFFu);
	}
}

unsigned long long widened(unsigned b)
{
	if ((b & 0x7FFFFFFFu) > 0x7F800000u)
		return static_cast<unsigned long long>(b >> 31) << 63 | 0x7FF8000000000000ull |
		       static_cast<unsigned long long>(b & 0x003FFFFFu) << 29;
	if ((b & 0x7F800000u) == 0) {
		const double m = static_cast<double>(b & 0x007FFFFFu) * 0x1p-149;
		return __builtin_bit_cast(unsigned long long, b >> 31 ? -m : m);
	}
	return __builtin_bit_cast(unsigned long long, static_cast<double>(__builtin_bit_cast(float, b)));
}

// The loop over the bytes of memory: outcome i at byte outcomes + 4 i,
// the result at byte at.
unsigned long long loop(bool is_min, unsigned char *memory, int outcomes, int at, int32_t n)
{
	auto outcome = [&](int32_t i) {
		unsigned b;
		memcpy(&b, memory + outcomes + 4 * i, 4);
		return widened(b);
	};
	unsigned long long r = outcome(0);
	memcpy(memory + at, &r, 8);
	for (int32_t i = 1; i < n; i++) {
		const double x = __builtin_bit_cast(double, outcome(i)), now = __builtin_bit_cast(double, r);
		if (is_min ? !(x >= now) : x > now) {
			r = __builtin_bit_cast(unsigned long long, x);
			memcpy(memory + at, &r, 8);
		}
	}
	return r;
}

unsigned long long read_fpcr()
{
	unsigned long long v;
	asm volatile("mrs %0, fpcr" : "=r"(v));
	return v;
}
void write_fpcr(unsigned long long v)
{
	asm volatile("msr fpcr, %0" : : "r"(v));
}

constexpr int PAGE = 4096;
alignas(PAGE) unsigned char arena[6 * PAGE];
unsigned char copy_of[6 * PAGE];

void fail_extreme(bool is_min, int32_t n, int at, unsigned long long expect, unsigned long long got)
{
	fail_start(is_min ? "MIN random" : "MAX random");
	put("count ");
	put_number(static_cast<unsigned>(n));
	put(", result at byte ");
	put_number(static_cast<unsigned>(at));
	put(": expected ");
	put_hex(expect);
	put(", got ");
	put_hex(got);
	end_line();
}

// One call: the outcomes end at the guard page, the result at byte at of
// the arena (from the outcomes' start - 8 on, or apart from them).
void one_call(bool is_min, stat_fn fn, const unsigned *x, int32_t n, int at_offset, bool apart)
{
	const int bytes = 4 * (n > 1 ? n : 1);
	const int start = 5 * PAGE - bytes;
	memcpy(arena + start, x, bytes);
	for (int i = start - 8; i < start; i++)
		arena[i] = static_cast<unsigned char>(random32());
	memcpy(copy_of, arena, 5 * PAGE);
	union {
		double d;
		unsigned long long bits;
	} result_apart;
	result_apart.bits = 0x5A5A5A5A5A5A5A5Aull;
	double *result = apart ? &result_apart.d : reinterpret_cast<double *>(arena + start - 8 + at_offset);
	const unsigned long long saved = read_fpcr();
	write_fpcr((saved & ~0x03C00000ull) | static_cast<unsigned long long>(below(16)) << 22);
	const int32_t count = n;
	fn(result, reinterpret_cast<const float *>(arena + start), &count);
	write_fpcr(saved);
	const int at = apart ? 5 * PAGE : start - 8 + at_offset;
	const unsigned long long expect = loop(is_min, copy_of, start, at, n);
	unsigned long long got;
	if (apart)
		got = result_apart.bits;
	else
		memcpy(&got, arena + at, 8);
	bool same_memory = true;
	for (int i = start - 8; i < 5 * PAGE; i++)
		same_memory = same_memory && arena[i] == copy_of[i];
	if (got != expect || !same_memory)
		fail_extreme(is_min, n, apart ? -1 : at_offset, expect, got);
}

unsigned random_x[5001];

int random_extremes(FARPROC min_export, FARPROC max_export, int cases)
{
	DWORD old;
	if (!VirtualProtect(arena + 5 * PAGE, PAGE, PAGE_NOACCESS, &old)) {
		fail_start("MIN and MAX random");
		put("cannot make the guard page");
		end_line();
		return 0;
	}
	const stat_fn fns[2] = {reinterpret_cast<stat_fn>(min_export), reinterpret_cast<stat_fn>(max_export)};
	int calls = 0;
	for (int c = 0; c < cases && failed < 10; c++) {
		const int32_t n = below(16) ? 1 + static_cast<int32_t>(below(200)) : 1 + static_cast<int32_t>(below(5000));
		const int mix = static_cast<int>(below(4));
		for (int i = 0; i < (n > 1 ? n : 1); i++) {
			unsigned b = random_outcome(mix);
			if (mix == 2 && (b & 0x7FFFFFFFu) > 0x7F800000u)
				b = 0x3F800000u + below(1u << 23);
			random_x[i] = b;
		}
		for (int s = 0; s < 2; s++, calls++)
			one_call(s == 0, fns[s], random_x, n, 0, true);
	}
	for (int32_t n : {1, 3, 8, 11, 12, 17, 64, 65}) {
		for (int i = 0; i < n; i++)
			random_x[i] = random_outcome(static_cast<int>(below(4)));
		for (int at = 0; at <= 4 * n; at++)
			for (int s = 0; s < 2; s++, calls++)
				one_call(s == 0, fns[s], random_x, n, at, false);
	}
	return calls;
}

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

	for (size_t i = 0; i < case_count; i++) {
		const table_case &c = case_table[i];
		fill_outcomes(&c, outcomes);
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
	const int random_calls = random_extremes(exports[2], exports[3], 3000);
	put_number(case_count);
	put(" cases, ");
	put_number(static_cast<unsigned>(random_calls));
	put(" random MIN and MAX calls");
	end_line();
	put_number(case_count);
	put(" cases and the five exports through the ARM64 DLL, ");
	put_number(static_cast<unsigned>(failed));
	put(" failed");
	end_line();
	ExitProcess(failed ? 1 : 0);
}
