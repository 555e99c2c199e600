// What both modes of tavro-conform are built on: calling an export under
// the probe, with a watchdog and the error boxes read and dismissed;
// recording what the call left behind; reporting a group of checks; the
// closing line and the exit status.
#ifndef TAVRO_CONFORM_CORE_H
#define TAVRO_CONFORM_CORE_H

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/probe.h"
#include "harness/run_case.h"
#include "hostlib/api.h"
#include "hostlib/box_watch.h"

namespace tavro::conform {

// The exit status of either mode (the usage texts say what each means).
enum exit_status { PASSED = 0, FAILED = 1, BAD_USAGE = 2, BAD_LIBRARY = 3, NO_DISPLAY = 4 };

// The five exports of one DLL.
struct exports {
	const void *maxnumtrials = nullptr;
	const void *stat[TAVRO_NSTATS] = {};

	// In the order of export_names, which is the ordinals'.
	const void *&operator[](int index) { return index == 0 ? maxnumtrials : stat[index - 1]; }
};

// printf into a string, for the report's lines (up to 1023 characters).
__attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2))) std::string format(const char *fmt, ...);

// The checks of the whole run, for the closing line "N passed, N failed".
struct totals {
	long passed = 0, failed = 0;

	void add(bool ok) { (ok ? passed : failed)++; }
	// Prints the closing line; FAILED when anything failed, else PASSED.
	exit_status finish() const;
};

// One group of checks, one line in the report. Its failures are printed
// under its line; or, streaming, as they are found, before it.
class group {
public:
	group(totals &run, std::string title, bool streaming = false)
		: run_(run), title_(std::move(title)), streaming_(streaming) {}
	group(const group &) = delete;
	group &operator=(const group &) = delete;

	bool check(bool ok, const std::string &failure);
	void report() const;

private:
	totals &run_;
	std::string title_;
	bool streaming_;
	long passed_ = 0, failed_ = 0;
	std::vector<std::string> failures_;
};

// A box as a DLL asked MessageBoxA for it.
struct asked_box {
	std::string text, caption;
	unsigned style;
};

// What one call left behind.
struct call_record {
	probe_result probe = {};
	std::uint64_t slots[3] = {TAVRO_UNWRITTEN, TAVRO_UNWRITTEN, TAVRO_UNWRITTEN}; // the result between canaries
	std::int32_t count = 0;
	bool outcomes_changed = false;
	std::vector<seen_box> windows; // the boxes that opened, read and dismissed
	bool windows_closed = true;    // every box was closed by the time the call returned
	std::vector<asked_box> asked;  // what the DLL asked MessageBoxA for (its import recorded)
	bool imports_message_box = false;
	bool answered_here = false;    // asked boxes were answered, not shown

	struct box {
		std::string text, caption;
		std::optional<unsigned> style;
		std::optional<bool> topmost;
	};
	// The boxes the user would have seen: those that opened, with the style
	// each was asked with; and those answered here without opening.
	std::vector<box> boxes() const;

	std::uint64_t result() const { return slots[1]; }
	bool faulted() const { return probe.fault_code != 0; }
};

// "a fault (exception 0x... at 0x...)".
std::string fault_text(const probe_result &r);

// Calls exports under the probe, one at a time, with the checker's
// floating-point settings put back afterwards whatever the callee did to
// them. A call that does not come back (a box nobody can dismiss, an
// endless loop) would hang the checker: after the timeout it is reported as
// a failure and the run ends.
class caller {
public:
	explicit caller(totals &run);
	~caller();
	caller(const caller &) = delete;
	caller &operator=(const caller &) = delete;

	void set_timeout(unsigned seconds) { timeout_ms_ = static_cast<DWORD>(seconds) * 1000; }

	// Records each box the module asks MessageBoxA for; false when it does
	// not import it.
	bool record_boxes_of(HMODULE module);

	// One call into r, named `what` for the watchdog; its boxes read and
	// dismissed by a watch of its own, or by the batch's.
	void call(const void *fn, std::uintptr_t nargs, const std::uintptr_t *args, call_record &r, const std::string &what);
	// A statistic on outcomes, its result between canaries.
	call_record call_stat(const void *fn, const float *outcomes, std::int32_t count, const std::string &what);

	// While a batch is alive, one watch reads the boxes of all calls, each
	// into the call under way (a watch of each call's own costs several
	// times the call), and every box asked for is answered here without
	// being shown (a real box costs tens of milliseconds under Wine, a
	// thousand times the call).
	class batch {
	public:
		explicit batch(caller &c);
		~batch();
		batch(const batch &) = delete;
		batch &operator=(const batch &) = delete;

	private:
		caller &caller_;
		box_watch watch_;
	};

	// Whether this process can show a message box at all: plain Wine without
	// an X server (and a Windows session without a desktop) cannot, and every
	// MessageBoxA there fails at once. One box of its own, read and dismissed.
	bool boxes_can_be_shown();

private:
	static DWORD WINAPI watchdog(void *self);
	static int WINAPI recording_message_box(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
	void begins(const std::string &what);
	void ends();

	totals &run_;
	DWORD timeout_ms_ = 30000;
	HANDLE stop_ = nullptr;     // set when the caller goes: the watchdog ends
	HANDLE watchdog_ = nullptr; // the watchdog's thread
	CRITICAL_SECTION lock_;
	bool in_call_ = false;
	DWORD started_ = 0;
	std::string name_;
	call_record *current_ = nullptr; // the call under way
	box_watch *batch_watch_ = nullptr;
};

// "tavro-conform VERSION\n" for --version.
void print_version();

} // namespace tavro::conform

#endif
