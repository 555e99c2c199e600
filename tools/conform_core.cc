/*
 * Runs exports one at a time through tavro_probe_call and gathers what each left behind in a
 * call_record; a group then counts the checks made on it and passes its counts to totals.
 * caller::call points current_ at the record, which is how the MessageBoxA recorder and a batch's
 * watch find it, since neither is handed one. A watchdog thread shares name_, started_ and
 * in_call_ with the calling thread under lock_, and ends the process when a call overruns.
 */
#include "conform_core.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "conform_convention.h"
#include "harness/import_patch.h"
#include "hostlib/fpenv.h"
#include "hostlib/utf8_io.h"
#include "tavro32_version.h"

namespace tavro::conform {

std::string format(const char *fmt, ...)
{
	char buf[1024];
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(buf, sizeof buf, fmt, ap);
	va_end(ap);
	return buf;
}

exit_status totals::finish() const
{
	tavro::print(stdout, "%ld passed, %ld failed\n", passed, failed);
	std::fflush(stdout);
	return failed ? FAILED : PASSED;
}

bool group::check(bool ok, const std::string &failure)
{
	(ok ? passed_ : failed_)++;
	// A streaming group counts into the run here and report() then skips it; otherwise the counts
	// reach the run only in report(), which must therefore be called exactly once.
	if (streaming_)
		run_.add(ok);
	if (ok)
		return true;
	if (streaming_) {
		tavro::print(stdout, "    FAIL %s\n", failure.c_str());
		std::fflush(stdout);
	} else {
		failures_.push_back(failure);
	}
	return false;
}

void group::report() const
{
	tavro::print(stdout, "%-44s %ld passed, %ld failed\n", (title_ + ":").c_str(), passed_, failed_);
	for (const std::string &f : failures_)
		tavro::print(stdout, "    FAIL %s\n", f.c_str());
	std::fflush(stdout);
	if (!streaming_) {
		run_.passed += passed_;
		run_.failed += failed_;
	}
}

std::vector<call_record::box> call_record::boxes() const
{
	std::vector<box> all;
	if (answered_here)
		for (const asked_box &a : asked)
			all.push_back({a.text, a.caption, a.style, std::nullopt});
	// Boxes are matched to requests by position, so the counts must agree: with two asked and one
	// opened, nothing tells which one opened, and the style stays empty.
	bool paired = !answered_here && imports_message_box && asked.size() == windows.size();
	for (std::size_t i = 0; i < windows.size(); i++)
		all.push_back({windows[i].text, windows[i].caption, paired ? std::optional<unsigned>(asked[i].style) : std::nullopt,
		               windows[i].topmost});
	return all;
}

std::string fault_text(const probe_result &r)
{
	return format("a fault (exception 0x%08" PRIX32 " at %s)", r.fault_code, hex_address(r.fault_address).c_str());
}

namespace {
// The one caller whose calls the recorder and the batch's watch report to.
caller *active;
decltype(&MessageBoxA) real_message_box;
} // namespace

caller::caller(totals &run) : run_(run)
{
	InitializeCriticalSection(&lock_);
	// The lock and the stop event must exist before the thread starts, as it uses both at once.
	active = this;
	stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
	watchdog_ = CreateThread(nullptr, 0, watchdog, this, 0, nullptr);
}

// The watchdog reads this object: it is stopped, and waited for, before
// the object goes.
caller::~caller()
{
	SetEvent(stop_);
	WaitForSingleObject(watchdog_, INFINITE);
	CloseHandle(watchdog_);
	CloseHandle(stop_);
	DeleteCriticalSection(&lock_);
	if (active == this)
		active = nullptr;
}

DWORD WINAPI caller::watchdog(void *self)
{
	caller &c = *static_cast<caller *>(self);
	// The wait is also the polling interval, so an overrun is noticed up to about half a second
	// late.
	while (WaitForSingleObject(c.stop_, 500) == WAIT_TIMEOUT) {
		EnterCriticalSection(&c.lock_);
		// Unsigned subtraction survives the tick counter's wrap: started at 0xFFFFFF00 and now
		// 0x100 gives 0x200, 512 ms.
		if (c.in_call_ && GetTickCount() - c.started_ > c.timeout_ms_) {
			tavro::print(stdout, "    FAIL %s: the call did not return within %lu seconds\n", c.name_.c_str(),
			            (unsigned long)(c.timeout_ms_ / 1000));
			c.run_.failed++;
			c.run_.finish();
			ExitProcess(FAILED);
		}
		LeaveCriticalSection(&c.lock_);
	}
	return 0;
}

void caller::begins(const std::string &what)
{
	EnterCriticalSection(&lock_);
	name_ = what;
	started_ = GetTickCount();
	in_call_ = true;
	LeaveCriticalSection(&lock_);
}

void caller::ends()
{
	EnterCriticalSection(&lock_);
	in_call_ = false;
	LeaveCriticalSection(&lock_);
}

int WINAPI caller::recording_message_box(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
	if (active && active->current_) {
		active->current_->asked.push_back({text ? text : "", caption ? caption : "", style});
		if (active->batch_watch_)
			return IDOK;
	}
	return real_message_box(owner, text, caption, style);
}

bool caller::record_boxes_of(HMODULE module)
{
	void *before = patch_import(module, "USER32.dll", "MessageBoxA", (void *)recording_message_box);
	// On a second patch the import already holds the recorder; saving that as the real function
	// would make it call itself forever.
	if (before && before != (void *)recording_message_box)
		real_message_box = reinterpret_cast<decltype(&MessageBoxA)>(before);
	return before != nullptr;
}

void caller::call(const void *fn, std::uintptr_t nargs, const std::uintptr_t *args, call_record &r, const std::string &what)
{
	fp_scope saved;
	r.answered_here = batch_watch_ != nullptr;
	current_ = &r;
	begins(what);
	{
		std::optional<box_watch> watch;
		if (!batch_watch_)
			watch.emplace();
		tavro_probe_call(fn, nargs, args, &r.probe);
		if (watch)
			r.windows = watch->finish();
	}
	ends();
	current_ = nullptr;
	// Checked only after the call is over, so a box that outlives its call is caught.
	for (const seen_box &b : r.windows)
		if (IsWindow((HWND)b.window))
			r.windows_closed = false;
	if (r.probe.fault_code)
		fp_reset_x87();
}

call_record caller::call_stat(const void *fn, const float *outcomes, std::int32_t count, const std::string &what)
{
	call_record r;
	r.count = count;
	// The result goes to the middle slot, so a write on either side shows in slots[0] or slots[2];
	// count goes by address, so a change to it shows in r.count.
	std::uintptr_t args[3] = {(std::uintptr_t)&r.slots[1], (std::uintptr_t)outcomes, (std::uintptr_t)&r.count};
	call(fn, 3, args, r, what);
	return r;
}

caller::batch::batch(caller &c)
	: caller_(c), watch_([&c](const seen_box &box) {
		  if (c.current_)
			  c.current_->windows.push_back(box);
	  })
{
	caller_.batch_watch_ = &watch_;
}

caller::batch::~batch()
{
	watch_.finish();
	caller_.batch_watch_ = nullptr;
}

bool caller::boxes_can_be_shown()
{
	// Marked as a call so that the watchdog also covers a box that nothing dismisses.
	begins("showing a message box of its own");
	box_watch watch;
	MessageBoxA(nullptr, "tavro-conform: can error boxes be shown here?", "tavro-conform", MB_OK | MB_TASKMODAL);
	const bool shown = !watch.finish().empty();
	ends();
	return shown;
}

void print_version()
{
	tavro::print(stdout, "tavro-conform %s\nbuilt from commit %s\n", TAVRO32_VERSION, TAVRO32_COMMIT);
}

} // namespace tavro::conform
