/*
 * Records the error boxes shown while a box_watch exists and passes each to its callback as a
 * seen_box. On Windows two thread hooks cooperate: one notices a dialog being initialised and
 * posts it a private message, the other sees that message leave the queue, records the box, runs
 * the callback and answers OK. Elsewhere standard error goes to a temporary file, which finish()
 * parses line by line, so callbacks run only then. finish() puts things back once; the destructor
 * calls it as well.
 */
#include "box_watch.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include "mathreport.h"
}

#ifdef _WIN32
#include <windows.h>

namespace {
// Hook procedures get no user argument, so they find the watch through these. While current is
// null, dialogs are left alone.
thread_local box_watch *current;
thread_local HHOOK init_hook, message_hook;
thread_local std::vector<HWND> *reported;

// Posted to a box once its dialog is initialised; seen when the box's own
// message loop takes it, by which time the box is up.
UINT look_message()
{
	static UINT id = RegisterWindowMessageA("tavro32 tests: look at this box");
	return id;
}

bool is_box(HWND window)
{
	char cls[32] = "";
	GetClassNameA(window, cls, sizeof cls);
	return std::strcmp(cls, "#32770") == 0;
}

LRESULT CALLBACK after_message(int code, WPARAM wparam, LPARAM lparam)
{
	auto *m = reinterpret_cast<const CWPRETSTRUCT *>(lparam);
	if (code == HC_ACTION && m->message == WM_INITDIALOG && current && is_box(m->hwnd))
		PostMessageA(m->hwnd, look_message(), 0, 0);
	return CallNextHookEx(init_hook, code, wparam, lparam);
}

LRESULT CALLBACK on_get_message(int code, WPARAM wparam, LPARAM lparam)
{
	auto *m = reinterpret_cast<MSG *>(lparam);
	if (code == HC_ACTION && wparam == PM_REMOVE && m->message == look_message()) {
		HWND window = m->hwnd;
		// Turned into WM_NULL so that the dialog does not receive the private message.
		m->message = WM_NULL;
		bool seen = false;
		for (HWND w : *reported)
			seen = seen || w == window;
		if (current && !seen) {
			reported->push_back(window);
			seen_box box;
			char buf[512];
			GetWindowTextA(window, buf, sizeof buf);
			box.caption = buf;
			// 0xFFFF is the control id of a message box's static text.
			GetDlgItemTextA(window, 0xFFFF, buf, sizeof buf);
			box.text = buf;
			box.topmost = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
			box.window = window;
			box_watch *watch = current;
			current = nullptr; /* boxes opened by while_open are not this watch's */
			watch->opened(box);
			current = watch;
			// Posted after the callback has returned, so the box stays up throughout it.
			PostMessageA(window, WM_COMMAND, IDOK, 0);
		}
	}
	return CallNextHookEx(message_hook, code, wparam, lparam);
}
} // namespace

box_watch::box_watch(std::function<void(const seen_box &)> while_open)
	: while_open_(std::move(while_open))
{
	current = this;
	auto *windows = new std::vector<HWND>;
	reported = windows;
	state_ = windows;
	init_hook = SetWindowsHookExA(WH_CALLWNDPROCRET, after_message, NULL, GetCurrentThreadId());
	message_hook = SetWindowsHookExA(WH_GETMESSAGE, on_get_message, NULL, GetCurrentThreadId());
}

const std::vector<seen_box> &box_watch::finish()
{
	if (!finished_) {
		finished_ = true;
		// Both hooks go before the vector is deleted, because on_get_message walks it.
		UnhookWindowsHookEx(init_hook);
		UnhookWindowsHookEx(message_hook);
		current = nullptr;
		reported = nullptr;
		delete static_cast<std::vector<HWND> *>(state_);
		state_ = nullptr;
	}
	return boxes_;
}

std::string expected_caption()
{
	char path[MAX_PATH];
	DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
	if (n >= TAVRO_PATH_SIZE)
		n = TAVRO_PATH_SIZE - 1;
	path[n] = '\0';
	return tavro_caption_rule(path);
}

#else
#include <unistd.h>

namespace {
struct capture {
	int saved_stderr;
	std::FILE *file;
};
} // namespace

box_watch::box_watch(std::function<void(const seen_box &)> while_open)
	: while_open_(std::move(while_open))
{
	auto *c = new capture;
	// Text buffered earlier must reach the old standard error, not the capture file.
	std::fflush(stderr);
	c->file = std::tmpfile();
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
	// Flushed while descriptor 2 still leads to the file; later, the last lines would escape the
	// capture.
	std::fflush(stderr);
	dup2(c->saved_stderr, STDERR_FILENO);
	close(c->saved_stderr);

	/* Each box is one line: "<caption>: sqrt: DOMAIN error". */
	static const char tail[] = ": sqrt: DOMAIN error";
	std::rewind(c->file);
	char line[1024];
	while (std::fgets(line, sizeof line, c->file)) {
		std::string s(line);
		if (!s.empty() && s.back() == '\n')
			s.pop_back();
		seen_box box;
		// The tail is 20 characters. For "app: sqrt: DOMAIN error" (23), at is 3: the caption is
		// "app" and the text, from 5, is "sqrt: DOMAIN error".
		size_t at = s.size() >= sizeof tail - 1 ? s.size() - (sizeof tail - 1) : std::string::npos;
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
	char path[TAVRO_PATH_SIZE];
	ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
	path[n < 0 ? 0 : n] = '\0';
	return tavro_caption_rule(path);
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
