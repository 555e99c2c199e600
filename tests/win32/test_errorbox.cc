// The error box as a Windows host sees it: a real message box, read and
// dismissed by the test itself from a hook on the calling thread.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "harness/import_patch.h"
#include "harness/run_case.h"
#include "hostlib/box_watch.h"
#include "hostlib/pe.h"
#include "model.h"
#include "test_api.h"
#include "workload.h"

#include "mathreport.h"

using namespace tavro;

namespace {

// A STDEV call that meets a domain error: one outcome makes 0/0.
uint64_t raise_domain_error(double *result)
{
	float one = 1.0f;
	int32_t count = 1;
	test_api().stat[TAVRO_STDEV](result, &one, &count);
	uint64_t bits;
	std::memcpy(&bits, result, sizeof bits);
	return bits;
}

double unwritten()
{
	double d;
	uint64_t bits = TAVRO_UNWRITTEN;
	std::memcpy(&d, &bits, sizeof d);
	return d;
}

// Stands between the DLL and MessageBoxA, recording how the box was asked for.
struct box_call {
	HWND owner;
	UINT style;
	int calls;
};
box_call last_box;
decltype(&MessageBoxA) real_message_box;

int WINAPI recording_message_box(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
	last_box.owner = owner;
	last_box.style = style;
	last_box.calls++;
	return real_message_box(owner, text, caption, style);
}

class RecordedBox : public ::testing::Test {
protected:
	void SetUp() override
	{
		last_box = {};
		real_message_box = reinterpret_cast<decltype(&MessageBoxA)>(
			patch_import(test_dll(), "USER32.dll", "MessageBoxA", (void *)recording_message_box));
		ASSERT_NE(real_message_box, nullptr) << "the DLL does not import MessageBoxA";
	}
	void TearDown() override
	{
		patch_import(test_dll(), "USER32.dll", "MessageBoxA", (void *)real_message_box);
	}
};

TEST(ErrorBox, ResultIsWrittenOnlyAfterTheBoxIsDismissed)
{
	double result = unwritten();
	uint64_t while_open = 0;
	box_watch watch([&](const seen_box &) { std::memcpy(&while_open, &result, sizeof while_open); });
	EXPECT_EQ(hex64(raise_domain_error(&result)), hex64(MODEL_DOMAIN_NAN_BITS));
	ASSERT_EQ(watch.finish().size(), 1u);
	EXPECT_EQ(hex64(while_open), hex64(TAVRO_UNWRITTEN));
}

// While this thread waits in its box, many others each complete thousands
// of calls, with the results they give alone.
TEST(ErrorBox, OtherThreadsCarryOnWhileABoxIsOpen)
{
	workload w;
	bool finished_in_time = false;
	workload_report report;
	box_watch watch([&](const seen_box &) {
		auto others = std::async(std::launch::async, [&] { return w.run(8, 2000); });
		finished_in_time = others.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
		if (finished_in_time)
			report = others.get();
	});
	double result = unwritten();
	EXPECT_EQ(hex64(raise_domain_error(&result)), hex64(MODEL_DOMAIN_NAN_BITS));
	ASSERT_EQ(watch.finish().size(), 1u);
	ASSERT_TRUE(finished_in_time) << "the other threads did not finish while the box was open";
	EXPECT_EQ(report.calls, 8L * 2000);
	EXPECT_EQ(report.mismatches, 0) << report.first;
}

TEST_F(RecordedBox, IsTaskModalWithNoOwnerOnTheNtLine)
{
	ASSERT_EQ(GetVersion() & 0x80000000u, 0u) << "this suite runs on the NT line";
	box_watch watch;
	double result = unwritten();
	raise_domain_error(&result);
	const auto &boxes = watch.finish();
	ASSERT_EQ(boxes.size(), 1u);
	EXPECT_EQ(last_box.calls, 1);
	EXPECT_EQ(last_box.owner, nullptr);
	EXPECT_EQ(last_box.style, 0x2010u);
	EXPECT_FALSE(boxes[0].topmost);
}

// A stand-in for GetModuleFileNameA, for paths the test chooses.
const char *fake_path;
enum { FAIL, CUT_UNTERMINATED, CUT_TERMINATED } fake_mode;
decltype(&GetModuleFileNameA) real_module_file_name;

DWORD WINAPI fake_module_file_name(HMODULE module, LPSTR buffer, DWORD size)
{
	if (module != NULL)
		return real_module_file_name(module, buffer, size);
	size_t length = std::strlen(fake_path);
	switch (fake_mode) {
	case FAIL:
		SetLastError(ERROR_ACCESS_DENIED);
		return 0;
	case CUT_UNTERMINATED: // Windows XP: as much as fits, no terminator
		std::memcpy(buffer, fake_path, length < size ? length + 1 : size);
		return length < size ? (DWORD)length : size;
	case CUT_TERMINATED: // later Windows: cut and terminated
		if (length < size) {
			std::memcpy(buffer, fake_path, length + 1);
			return (DWORD)length;
		}
		std::memcpy(buffer, fake_path, size - 1);
		buffer[size - 1] = '\0';
		SetLastError(ERROR_INSUFFICIENT_BUFFER);
		return size;
	}
	return 0;
}

std::string caption_with_module_file_name(const char *path, decltype(fake_mode) mode)
{
	fake_path = path;
	fake_mode = mode;
	real_module_file_name = reinterpret_cast<decltype(&GetModuleFileNameA)>(
		patch_import(test_dll(), "KERNEL32.dll", "GetModuleFileNameA", (void *)fake_module_file_name));
	if (!real_module_file_name)
		return "<the DLL does not import GetModuleFileNameA>";
	box_watch watch;
	double result = unwritten();
	raise_domain_error(&result);
	patch_import(test_dll(), "KERNEL32.dll", "GetModuleFileNameA", (void *)real_module_file_name);
	const auto &boxes = watch.finish();
	if (boxes.size() == 1)
		return boxes[0].caption;
	std::string seen = std::to_string(boxes.size());
	return seen.insert(0, 1, '<').append(" boxes>");
}

// The caption rule as the DLL applies it to the path Windows gives it.
TEST(ErrorBoxCaption, FollowsTheRuleForEachKindOfPath)
{
	const struct {
		const char *path, *caption;
	} cases[] = {
		{"D:\\Apps\\Host\\RUN.EXE", "RUN.EXE"},
		{"D:RUN.EXE", "RUN.EXE"},                  // no backslash: after the drive colon
		{"RUN.EXE", "RUN.EXE"},                    // neither: the whole path
		{"A:B:host.exe", "host.exe"},              // the last colon
		{"C:\\odd:dir\\host.exe", "host.exe"}, // a backslash wins over a colon
		{"\\\\server\\share\\host.exe", "host.exe"},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(caption_with_module_file_name(c.path, CUT_TERMINATED), c.caption) << "path " << c.path;
		EXPECT_EQ(caption_with_module_file_name(c.path, CUT_UNTERMINATED), c.caption) << "path " << c.path;
	}
}

TEST(ErrorBoxCaption, FallsBackToTheLibraryNameWhenThePathIsUnknown)
{
	EXPECT_EQ(caption_with_module_file_name("C:\\unused.exe", FAIL), "tavro32.dll");
}

TEST(ErrorBoxCaption, CutsALongPathTo79CharactersBeforeTheRule)
{
	// The first 79 characters end inside the file name, after "HOSTPROGRAM".
	std::string dir(64, 'd');
	std::string path = "C:\\" + dir + "\\HOSTPROGRAM_WITH_A_LONG_NAME.EXE";
	ASSERT_GT(path.size(), 79u);
	std::string want(tavro::caption_rule(std::string_view(path).substr(0, 79)));
	EXPECT_EQ(want, "HOSTPROGRAM");
	EXPECT_EQ(caption_with_module_file_name(path.c_str(), CUT_UNTERMINATED), want);
	EXPECT_EQ(caption_with_module_file_name(path.c_str(), CUT_TERMINATED), want);
	// A path of exactly 79 characters is whole.
	std::string exact = "C:\\" + dir + "\\EXACT79.EXE";
	ASSERT_EQ(exact.size(), 79u);
	EXPECT_EQ(caption_with_module_file_name(exact.c_str(), CUT_UNTERMINATED), "EXACT79.EXE");
}

// A real host in a folder whose path is longer than 79 characters: a copy
// of this program, run there, checks its own caption.
TEST(ErrorBoxCaption, HostWithALongPathGetsTheRuleOfItsFirst79Characters)
{
	char exe[MAX_PATH];
	ASSERT_GT(GetModuleFileNameA(NULL, exe, sizeof exe), 0u);
	std::string here(exe, std::strrchr(exe, '\\'));
	std::string dir = here + "\\long-path-" + std::string(80, 'x');
	CreateDirectoryA(dir.c_str(), NULL);
	std::string copy = dir + "\\caption_host.exe";
	ASSERT_TRUE(CopyFileA(exe, copy.c_str(), FALSE));
	char dll_path[MAX_PATH];
	GetModuleFileNameA(test_dll(), dll_path, sizeof dll_path);
	ASSERT_TRUE(CopyFileA(dll_path, (dir + "\\tavro32.dll").c_str(), FALSE));
	ASSERT_GT(copy.size(), 79u);

	std::string command = "\"" + copy + "\" --gtest_filter=ErrorBoxCaption.OwnCaptionFollowsTheRule";
	STARTUPINFOA si = {};
	si.cb = sizeof si;
	PROCESS_INFORMATION pi = {};
	ASSERT_TRUE(CreateProcessA(copy.c_str(), &command[0], NULL, NULL, FALSE, 0, NULL, dir.c_str(), &si, &pi));
	ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
	DWORD code = 1;
	GetExitCodeProcess(pi.hProcess, &code);
	CloseHandle(pi.hThread);
	CloseHandle(pi.hProcess);
	EXPECT_EQ(code, 0u) << "the copy at " << copy << " saw another caption";
}

TEST(ErrorBoxCaption, OwnCaptionFollowsTheRule)
{
	char exe[MAX_PATH];
	GetModuleFileNameA(NULL, exe, sizeof exe);
	std::string want(tavro::caption_rule(std::string_view(exe).substr(0, 79)));
	box_watch watch;
	double result = unwritten();
	raise_domain_error(&result);
	const auto &boxes = watch.finish();
	ASSERT_EQ(boxes.size(), 1u);
	EXPECT_EQ(boxes[0].caption, want) << "path " << exe;
}

// On the NT line a window of the calling thread changes nothing.
TEST_F(RecordedBox, IsTaskModalWithAWindowOnTheNtLineToo)
{
	ASSERT_EQ(GetVersion() & 0x80000000u, 0u) << "this suite runs on the NT line";
	HWND own = CreateWindowExA(0, "STATIC", "host window", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
	ASSERT_NE(own, nullptr);
	box_watch watch;
	double result = unwritten();
	raise_domain_error(&result);
	const auto &boxes = watch.finish();
	DestroyWindow(own);
	ASSERT_EQ(boxes.size(), 1u);
	EXPECT_EQ(last_box.owner, nullptr);
	EXPECT_EQ(last_box.style, 0x2010u);
	EXPECT_FALSE(boxes[0].topmost);
}

// Windows 95, 98 and ME (Wine told so for this program's copies named
// tavro32_win95_tests.exe and so on, scripts/wine-app-versions): the box
// is system-modal unless the calling thread owns a window.
TEST_F(RecordedBox, Win98IsSystemModalWhenTheThreadOwnsNoWindow)
{
	ASSERT_NE(GetVersion() & 0x80000000u, 0u) << "run as tavro32_win98_tests.exe, which Wine reports as Windows 98";
	box_watch watch;
	double result = unwritten();
	raise_domain_error(&result);
	const auto &boxes = watch.finish();
	ASSERT_EQ(boxes.size(), 1u);
	EXPECT_EQ(last_box.style, 0x1010u);
	EXPECT_TRUE(boxes[0].topmost) << "a system-modal box stays on top";
}

TEST_F(RecordedBox, Win98IsTaskModalWhenTheThreadOwnsAWindow)
{
	ASSERT_NE(GetVersion() & 0x80000000u, 0u) << "run as tavro32_win98_tests.exe, which Wine reports as Windows 98";
	HWND own = CreateWindowExA(0, "STATIC", "host window", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
	ASSERT_NE(own, nullptr);
	bool own_enabled_while_open = true;
	box_watch watch([&](const seen_box &) { own_enabled_while_open = IsWindowEnabled(own) != FALSE; });
	double result = unwritten();
	raise_domain_error(&result);
	const auto &boxes = watch.finish();
	DestroyWindow(own);
	ASSERT_EQ(boxes.size(), 1u);
	EXPECT_EQ(last_box.style, 0x2010u);
	EXPECT_FALSE(boxes[0].topmost);
	EXPECT_FALSE(own_enabled_while_open) << "a task-modal box disables the thread's windows";
}

// The copies of this program that run under another Windows version are
// named for it: each checks that Wine reports that version. GetVersion is
// what the library reads; Windows 8 and later give a program without a
// compatibility manifest 6.2 there, so Windows 10 is told by ntdll's
// RtlGetVersion, which reports the true version on the NT line.
TEST(WindowsVersion, IsTheOneThisCopyIsNamedFor)
{
	const struct {
		const char *name;
		DWORD major, minor;      // from GetVersion
		bool nine_x;
		DWORD nt_major, nt_minor; // from RtlGetVersion, on the NT line
	} versions[] = {
		{"win95", 4, 0, true, 0, 0},    {"win98", 4, 10, true, 0, 0},   {"winme", 4, 90, true, 0, 0},
		{"nt40", 4, 0, false, 4, 0},    {"win2k", 5, 0, false, 5, 0},   {"winxp", 5, 1, false, 5, 1},
		{"win7", 6, 1, false, 6, 1},    {"win10", 6, 2, false, 10, 0},
	};
	char exe[MAX_PATH];
	ASSERT_GT(GetModuleFileNameA(NULL, exe, sizeof exe), 0u);
	std::string name(std::strrchr(exe, '\\') + 1);
	for (const auto &v : versions) {
		if (name != std::string("tavro32_") + v.name + "_tests.exe")
			continue;
		const DWORD version = GetVersion();
		EXPECT_EQ(version & 0xFFu, v.major) << name << ": GetVersion " << std::hex << version;
		EXPECT_EQ((version >> 8) & 0xFFu, v.minor) << name << ": GetVersion " << std::hex << version;
		EXPECT_EQ((version & 0x80000000u) != 0, v.nine_x) << name << ": GetVersion " << std::hex << version;
		if (!v.nine_x) {
			using rtl_get_version = LONG(WINAPI *)(OSVERSIONINFOW *);
			auto get = reinterpret_cast<rtl_get_version>(
				reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
			ASSERT_NE(get, nullptr);
			OSVERSIONINFOW info = {};
			info.dwOSVersionInfoSize = sizeof info;
			ASSERT_EQ(get(&info), 0);
			EXPECT_EQ(info.dwMajorVersion, v.nt_major) << name;
			EXPECT_EQ(info.dwMinorVersion, v.nt_minor) << name;
		}
		return;
	}
	FAIL() << name << " is not named for a Windows version";
}

} // namespace
