#include "hostlib/box_watch.h"

#include <cstdio>
#include <cstring>

#include "tavro32_contract.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tavro {

#ifdef _WIN32
namespace {
thread_local box_watch *current;
thread_local HHOOK hook;

// Moves a box that is about to be shown beyond the bottom right corner of
// the screen, where it is still a shown window but never drawn. Wine's X11
// driver then never maps it: in its default (managed) mode, hiding a
// mapped window waits up to 2 seconds for a window manager to acknowledge
// it, and under xvfb-run there is none.
void move_off_screen(HWND window)
{
	const int x = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
	const int y = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN);
	SetWindowPos(window, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

const char original_procedure[] = "tavro_box_watch_procedure";

// A message box fills in its text while it handles WM_INITDIALOG (Wine does
// so after the box has already been activated): it is read once that
// message has been handled, moved off the screen before it is shown, and
// dismissed with a posted OK, which its modal loop then picks up. The box's
// window procedure gives it to us: the box is subclassed as it is created,
// and given its own procedure back once it has been read.
LRESULT CALLBACK box_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
	WNDPROC original = (WNDPROC)GetPropA(window, original_procedure);
	LRESULT result = CallWindowProcW(original, window, message, wparam, lparam);
	if (message == WM_INITDIALOG) {
		SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)original);
		RemovePropA(window, original_procedure);
		if (current) {
			seen_box box;
			char buf[512];
			GetWindowTextA(window, buf, sizeof buf);
			box.caption = buf;
			GetDlgItemTextA(window, 0xFFFF, buf, sizeof buf);
			box.text = buf;
			box.topmost = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
			box.window = window;
			box_watch *watch = current;
			current = nullptr; /* no report of a box opened while this one is handled */
			watch->opened(box);
			current = watch;
			move_off_screen(window);
			PostMessageA(window, WM_COMMAND, IDOK, 0);
		}
	}
	return result;
}

// The hook sees each window of the thread created, and takes the message
// boxes' (dialog class #32770). A hook on every message handled
// (WH_CALLWNDPROCRET) would see the same, but it runs for each of the 260
// or so messages a box handles, where this one runs 35 times: under Wine
// those runs made a box cost twice the processor time and the wall time.
LRESULT CALLBACK on_window_event(int code, WPARAM wparam, LPARAM lparam)
{
	if (code == HCBT_CREATEWND && current) {
		HWND window = (HWND)wparam;
		char cls[32] = "";
		GetClassNameA(window, cls, sizeof cls);
		if (std::strcmp(cls, "#32770") == 0 &&
		    SetPropA(window, original_procedure, (HANDLE)GetWindowLongPtrW(window, GWLP_WNDPROC)))
			SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)box_procedure);
	}
	return CallNextHookEx(hook, code, wparam, lparam);
}
} // namespace

box_watch::box_watch(std::function<void(const seen_box &)> while_open)
	: while_open_(std::move(while_open))
{
	current = this;
	hook = SetWindowsHookExA(WH_CBT, on_window_event, NULL, GetCurrentThreadId());
}

const std::vector<seen_box> &box_watch::finish()
{
	if (!finished_) {
		finished_ = true;
		UnhookWindowsHookEx(hook);
		hook = NULL;
		current = nullptr;
	}
	return boxes_;
}

std::string expected_caption()
{
	char path[MAX_PATH];
	DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
	if (n >= tavro::PATH_SIZE)
		n = tavro::PATH_SIZE - 1;
	path[n] = '\0';
	return std::string(tavro::caption_rule(path));
}

#else
namespace {
struct capture {
	int saved_stderr;
	std::FILE *file;
};
} // namespace

box_watch::box_watch(std::function<void(const seen_box &)> while_open)
	: while_open_(std::move(while_open))
{
	std::fflush(stderr);
	std::FILE *file = std::tmpfile();
	if (!file)
		return; /* nowhere to capture to: the lines stay on standard error, unseen */
	auto *c = new capture;
	c->file = file;
	c->saved_stderr = dup(STDERR_FILENO);
	dup2(fileno(c->file), STDERR_FILENO);
	state_ = c;
}

const std::vector<seen_box> &box_watch::finish()
{
	if (finished_)
		return boxes_;
	finished_ = true;
	auto *c = static_cast<capture *>(state_);
	if (!c)
		return boxes_;
	std::fflush(stderr);
	dup2(c->saved_stderr, STDERR_FILENO);
	close(c->saved_stderr);

	/* Each box is one line: "<caption>: sqrt: DOMAIN error". */
	const std::string tail = std::string(": ") + tavro::BOX_TEXT;
	std::rewind(c->file);
	char line[1024];
	while (std::fgets(line, sizeof line, c->file)) {
		std::string s(line);
		if (!s.empty() && s.back() == '\n')
			s.pop_back();
		seen_box box;
		size_t at = s.size() >= tail.size() ? s.size() - tail.size() : std::string::npos;
		if (at != std::string::npos && s.compare(at, std::string::npos, tail) == 0) {
			box.caption = s.substr(0, at);
			box.text = s.substr(at + 2);
		} else {
			box.text = s; /* something else on stderr: counted, and it will not match */
		}
		opened(box);
	}
	std::fclose(c->file);
	delete c;
	state_ = nullptr;
	return boxes_;
}

std::string expected_caption()
{
	char path[tavro::PATH_SIZE];
	ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
	path[n < 0 ? 0 : n] = '\0';
	return std::string(tavro::caption_rule(path));
}
#endif

box_watch::~box_watch()
{
	finish();
}

void box_watch::opened(seen_box box)
{
	boxes_.push_back(box);
	if (while_open_)
		while_open_(boxes_.back());
}

} // namespace tavro
