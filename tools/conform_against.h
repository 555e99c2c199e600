// tavro-conform --against: two DLLs side by side, call by call.
//
// The comparing mode lives in conform_against.cc; tavro-conform.cc
// dispatches to it and shares with it the probe that calls an export (with
// its fault catching and its box watch), the watchdog that ends a call that
// never returns, and the running totals behind the closing line.
#ifndef TAVRO_CONFORM_AGAINST_H
#define TAVRO_CONFORM_AGAINST_H

#include <cstdint>
#include <string>
#include <vector>

#include "box_watch.h"
#include "probe.h"

namespace conform {

// The whole mode: argv as main received it, with "--against" among it.
// Exit status 0 when the two DLLs agree on every call, 1 when they differ,
// 2 for bad usage or an unreadable file, 3 when a DLL cannot be loaded,
// lacks an export or is for the other architecture, 4 without a display.
int against_main(int argc, char **argv);

// Shared with the checking mode (tavro-conform.cc).
// printf into a string, for the report's lines (up to 1023 characters).
[[gnu::format(printf, 1, 2)]] std::string format(const char *fmt, ...);
// How long a call may take before it is reported as one that never returns.
void set_call_timeout(unsigned seconds);
void start_watchdog();
// Calls fn under the probe, named `what` for the watchdog. With
// watch_boxes the error boxes the call raised are read and dismissed (and
// returned in boxes, when given); without, a box_watch of the caller's must
// be alive to do so.
void probe_call(const void *fn, uintptr_t nargs, const uintptr_t *args, probe_result *r, std::vector<seen_box> *boxes,
                const std::string &what, bool watch_boxes = true);
std::string describe_fault(const probe_result &r);
// One check towards the closing line "N passed, N failed".
void tally(bool passed);
// Prints the closing line; returns 1 when anything failed, else 0.
int finish_run();
// 0 for a DLL of this build's architecture (or no PE file at all); else
// says which tavro-conform.exe it is for and returns the exit status 3.
int refuse_architecture(const char *path);
// Whether a message box can be shown here at all (not without a display).
bool can_show_boxes();

} // namespace conform

#endif
