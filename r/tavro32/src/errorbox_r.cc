// The error box inside R, in place of the library's POSIX one: the same
// line, "<caption>: <message>", and the same wait, told through R.
//
// The line goes out through REprintf, to R's standard error as R's own
// messages do: the terminal, a sink(type = "message"), a GUI's console.
// A package never writes to the process's standard error itself.
//
// As in any POSIX host, the call then waits for Enter only on the
// process's controlling terminal, so that R without one (Rscript run by a
// script, a service, a check) never waits. Ctrl-C ends the wait: R's own
// SIGINT handler would only note the interrupt and let the read go on, so
// while the box waits it takes SIGINT itself, and on the way out hands it
// back to R's handler; R acts on it once the statistic has returned (the
// .Call routine asks, R_CheckUserInterrupt), back at R's prompt. The
// terminal's settings are never changed: the line is read as the terminal
// delivers it.
#include <cerrno>
#include <csignal>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <R_ext/Print.h>

#include "mathreport.h"
#include "posix_caption.h"

namespace tavro {
namespace {

volatile std::sig_atomic_t interrupted;

extern "C" void note_interrupt(int)
{
	interrupted = 1;
}

void write_all(int fd, std::string_view text) noexcept
{
	while (!text.empty()) {
		ssize_t done = write(fd, text.data(), text.size());
		if (done < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		text.remove_prefix(static_cast<std::size_t>(done));
	}
}

// Waits until a line ends on the terminal, the terminal goes away, or
// SIGINT arrives. The terminal is polled a few times a second
// so that an interrupt just before poll() is not missed for longer.
void wait_for_enter(int tty) noexcept
{
	struct sigaction ours {}, theirs {};
	sigaction(SIGINT, nullptr, &theirs);
	// An interrupt the process ignores stays ignored.
	const bool take_interrupt = theirs.sa_handler != SIG_IGN;
	interrupted = 0;
	if (take_interrupt) {
		ours.sa_handler = note_interrupt;
		sigemptyset(&ours.sa_mask);
		ours.sa_flags = 0; // no SA_RESTART: poll() returns at once
		sigaction(SIGINT, &ours, nullptr);
	}

	write_all(tty, "(press Enter to continue)\n");
	while (!interrupted) {
		pollfd ready{tty, POLLIN, 0};
		int got = poll(&ready, 1, 200);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			break;
		if (got == 0)
			continue;
		char text[64];
		ssize_t read_now = read(tty, text, sizeof text);
		if (read_now < 0 && errno == EINTR)
			continue;
		if (read_now <= 0)
			break;
		if (std::string_view{text, static_cast<std::size_t>(read_now)}.find_first_of("\n\r") != std::string_view::npos)
			break;
	}

	if (take_interrupt) {
		sigaction(SIGINT, &theirs, nullptr);
		if (interrupted)
			raise(SIGINT); // to R's handler, which notes it
	}
}

} // namespace

void error_box(const char *message) noexcept
{
	// The caller's errno is its own.
	const int saved_errno = errno;
	char path[PATH_SIZE];
	const std::string_view caption = executable_caption(path);

	// One call, one line.
	REprintf("%.*s: %s\n", static_cast<int>(caption.size()), caption.data(), message);

	int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (tty >= 0) {
		wait_for_enter(tty);
		close(tty);
	}
	errno = saved_errno;
}

} // namespace tavro
