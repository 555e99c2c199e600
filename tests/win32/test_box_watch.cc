// The watch itself: a box that is activated again before it closes (as
// happens when another window hands the focus back) is still one box.
#include <windows.h>

#include <gtest/gtest.h>

#include "hostlib/box_watch.h"

using namespace tavro;

namespace {

const UINT reactivate = WM_APP + 1;
int activations; // of message boxes on this thread

LRESULT CALLBACK count_activations(int code, WPARAM wparam, LPARAM lparam)
{
	char cls[32] = "";
	if (code == HCBT_ACTIVATE && GetClassNameA((HWND)wparam, cls, sizeof cls) && lstrcmpA(cls, "#32770") == 0)
		activations++;
	return CallNextHookEx(NULL, code, wparam, lparam);
}

LRESULT CALLBACK helper_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
	if (message == reactivate) {
		SetActiveWindow(window);
		SetActiveWindow((HWND)wparam);
		return 0;
	}
	return DefWindowProcA(window, message, wparam, lparam);
}

TEST(BoxWatch, ABoxActivatedTwiceIsOneBox)
{
	WNDCLASSA wc = {};
	wc.lpfnWndProc = helper_proc;
	wc.hInstance = GetModuleHandleA(NULL);
	wc.lpszClassName = "tavro_box_watch_helper";
	RegisterClassA(&wc);
	HWND helper = CreateWindowExA(0, wc.lpszClassName, "helper", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
	                              NULL, NULL, wc.hInstance, NULL);
	ASSERT_NE(helper, nullptr);
	activations = 0;
	// While the box is open, the helper takes the focus and gives it back
	// (the box's own message loop runs the posted message before the OK).
	box_watch watch([&](const seen_box &box) { PostMessageA(helper, reactivate, (WPARAM)box.window, 0); });
	HHOOK counter = SetWindowsHookExA(WH_CBT, count_activations, NULL, GetCurrentThreadId());
	MessageBoxA(NULL, "sqrt: DOMAIN error", "box watch", MB_OK | MB_ICONHAND);
	UnhookWindowsHookEx(counter);
	const auto &boxes = watch.finish();
	DestroyWindow(helper);
	EXPECT_GE(activations, 2) << "the box was not activated again; the test proves nothing";
	EXPECT_EQ(boxes.size(), 1u);
}

} // namespace

