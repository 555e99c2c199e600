// Without Windows message boxes, the box is one line on standard error,
// "<caption>: <message>", dismissed by pressing Enter on the process's
// controlling terminal. A process with no controlling terminal has nobody
// to dismiss it, so there the line is written and the call goes on.
#include <cerrno>
#include <cstdio>

#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "checked_snprintf.h"
#include "mathreport.h"
#include "posix_caption.h"

namespace tavro {
namespace {

void write_all(int fd, const char *text, std::size_t length) noexcept
{
	while (length > 0) {
		ssize_t done = write(fd, text, length);
		if (done < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		text += done;
		length -= static_cast<std::size_t>(done);
	}
}

void wait_for_enter(int tty) noexcept
{
	constexpr std::string_view prompt = "(press Enter to continue)\n";
	write_all(tty, prompt.data(), prompt.size());
	for (;;) {
		char c;
		ssize_t got = read(tty, &c, 1);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0 || c == '\n' || c == '\r')
			return;
	}
}

// Writes the line to standard error without ever ending the host: when
// standard error is a pipe whose reader has gone, the write fails with
// EPIPE and the kernel raises SIGPIPE, whose default ends the process. The
// signal is blocked for this thread around the write and, if the write
// raised it, taken back before it is unblocked, so the host never sees it;
// a SIGPIPE that was already pending is left for the host.
// sigprocmask rather than pthread_sigmask: on Linux both change the
// calling thread's mask only, but sigprocmask is in libc on every glibc,
// while pthread_sigmask was libpthread's before glibc 2.32 and took a new
// symbol version when it moved.
void write_line(const char *line, std::size_t length) noexcept
{
	sigset_t pipe_only, old_mask, pending;
	sigemptyset(&pipe_only);
	sigaddset(&pipe_only, SIGPIPE);
	sigemptyset(&pending);
	sigpending(&pending);
	const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

	sigprocmask(SIG_BLOCK, &pipe_only, &old_mask);
	write_all(STDERR_FILENO, line, length);
	if (!was_pending) {
		sigemptyset(&pending);
		sigpending(&pending);
		if (sigismember(&pending, SIGPIPE) == 1) {
			const timespec now{};
			while (sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
			}
		}
	}
	sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

} // namespace

void error_box(const char *message) noexcept
{
	// The host's errno is its own: a failed write or open leaves it as it was.
	const int saved_errno = errno;
	char path[PATH_SIZE];
	const std::string_view caption = executable_caption(path);

	// One write, so that lines from several threads never interleave.
	char line[PATH_SIZE + MESSAGE_SIZE + 3];
	int size = checked_snprintf(line, sizeof line, "%.*s: %s\n",
		static_cast<int>(caption.size()), caption.data(), message);
	if (size < 0) {
		errno = saved_errno;
		return;
	}
	if (static_cast<std::size_t>(size) >= sizeof line)
		size = static_cast<int>(sizeof line) - 1;
	write_line(line, static_cast<std::size_t>(size));

	int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (tty >= 0) {
		wait_for_enter(tty);
		close(tty);
	}
	errno = saved_errno;
}

} // namespace tavro
