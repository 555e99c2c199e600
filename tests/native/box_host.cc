// A host for the native error box's terminal and pipe tests
// (test_posix_terminal.cc): it calls STDEV with one outcome, a domain
// error, and tells on descriptor 3 what the call did to it.
//
//   box-host [--raw] [--fill-stderr] [--block-sigpipe] [--hide-proc]
//   box-host --start-only
//
// --start-only    exits with 0 at once, the library loaded: how long a
//                 start takes (tests/native/patience.h)
// --raw           the terminal on standard input without CR-to-NL
//                 translation, without line editing and echo
// --fill-stderr   fills the pipe on standard error before the call, so
//                 that the box's line waits for room
// --block-sigpipe blocks SIGPIPE as well as SIGUSR2 before the call
// --hide-proc     hides /proc under an empty tmpfs during the call, in a
//                 mount namespace of the host's own (exit status 4 where
//                 it cannot have one); a sanitizer's runtime needs /proc
//                 before and after, so the host does this itself
//
// SIGUSR1 is handled without SA_RESTART; each one that arrives during the
// call also makes a second thread report the descriptors the call has
// opened ("open N cloexec N"). Lines on descriptor 3: "filled" once the
// pipe is full, "open ..." per SIGUSR1, and at the end
// "result 0x... errno same|changed mask same|changed fds same|changed signals N".
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <semaphore.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "tavro32.h"

namespace {

constexpr int REPORT = 3;
constexpr int MAX_FD = 1024;

volatile sig_atomic_t signals = 0;
sem_t woken;

void on_usr1(int)
{
	signals = signals + 1;
	sem_post(&woken);
}

struct fd_set_seen {
	bool open[MAX_FD];
	bool operator==(const fd_set_seen &) const = default;
};

void see_open_fds(fd_set_seen &seen)
{
	for (int fd = 0; fd < MAX_FD; ++fd)
		seen.open[fd] = fcntl(fd, F_GETFD) >= 0;
}

void report(const char *text)
{
	ssize_t ignored = write(REPORT, text, std::strlen(text));
	(void)ignored;
}

fd_set_seen before_call, after_call;

bool write_file(const char *path, const char *text)
{
	int fd = open(path, O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	const bool done = write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
	close(fd);
	return done;
}

// A mount namespace of this thread's own (a user namespace first where the
// host may not have one otherwise), every mount in it made private so that
// nothing reaches the machine's, then a tmpfs over /proc.
bool hide_proc()
{
	if (unshare(CLONE_NEWNS) != 0) {
		const unsigned uid = getuid(), gid = getgid();
		if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
			return false;
		char map[64];
		std::snprintf(map, sizeof map, "0 %u 1\n", uid);
		if (!write_file("/proc/self/setgroups", "deny") || !write_file("/proc/self/uid_map", map))
			return false;
		std::snprintf(map, sizeof map, "0 %u 1\n", gid);
		if (!write_file("/proc/self/gid_map", map))
			return false;
	}
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		return false;
	return mount("tavro", "/proc", "tmpfs", 0, nullptr) == 0;
}

// During the wait: the descriptors opened since the call began, and how
// many of them a child started now would not inherit.
void *watch_fds(void *)
{
	for (;;) {
		while (sem_wait(&woken) != 0) {
		}
		int opened = 0, cloexec = 0;
		for (int fd = 0; fd < MAX_FD; ++fd) {
			int flags = fcntl(fd, F_GETFD);
			if (flags < 0 || before_call.open[fd])
				continue;
			++opened;
			if (flags & FD_CLOEXEC)
				++cloexec;
		}
		char line[64];
		std::snprintf(line, sizeof line, "open %d cloexec %d\n", opened, cloexec);
		report(line);
	}
	return nullptr;
}

bool same_mask(const sigset_t &a, const sigset_t &b)
{
	for (int sig = 1; sig < NSIG; ++sig)
		if (sigismember(&a, sig) != sigismember(&b, sig))
			return false;
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	bool raw = false, fill = false, block_sigpipe = false, no_proc = false;
	if (argc == 2 && std::strcmp(argv[1], "--start-only") == 0)
		return MAXNUMTRIALS() == TAVRO32_MAXNUMTRIALS ? 0 : 1;
	for (int i = 1; i < argc; ++i) {
		if (std::strcmp(argv[i], "--raw") == 0)
			raw = true;
		else if (std::strcmp(argv[i], "--fill-stderr") == 0)
			fill = true;
		else if (std::strcmp(argv[i], "--block-sigpipe") == 0)
			block_sigpipe = true;
		else if (std::strcmp(argv[i], "--hide-proc") == 0)
			no_proc = true;
		else
			return 2;
	}

	// Before any thread of the host's own: a user namespace needs one thread.
	if (no_proc && !hide_proc())
		return 4;

	sem_init(&woken, 0, 0);
	struct sigaction action = {};
	action.sa_handler = on_usr1;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0; // no SA_RESTART: a wait in progress fails with EINTR
	sigaction(SIGUSR1, &action, nullptr);

	// The watcher blocks SIGUSR1, so that every one lands in the calling thread.
	sigset_t usr1;
	sigemptyset(&usr1);
	sigaddset(&usr1, SIGUSR1);
	pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
	pthread_t watcher;
	pthread_create(&watcher, nullptr, watch_fds, nullptr);
	pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);

	sigset_t host_mask;
	sigemptyset(&host_mask);
	sigaddset(&host_mask, SIGUSR2);
	if (block_sigpipe)
		sigaddset(&host_mask, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &host_mask, nullptr);

	if (raw) {
		termios t;
		if (tcgetattr(STDIN_FILENO, &t) != 0)
			return 3;
		t.c_iflag &= ~ICRNL;
		t.c_lflag &= ~(ICANON | ECHO);
		t.c_cc[VMIN] = 1;
		t.c_cc[VTIME] = 0;
		if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0)
			return 3;
	}
	if (fill) {
		int flags = fcntl(STDERR_FILENO, F_GETFL);
		fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
		static const char filler[4096] = {};
		while (write(STDERR_FILENO, filler, sizeof filler) > 0 || errno == EINTR) {
		}
		while (write(STDERR_FILENO, filler, 1) > 0) {
		}
		fcntl(STDERR_FILENO, F_SETFL, flags);
		report("filled\n");
	}

	sigset_t mask_before, mask_after;
	pthread_sigmask(SIG_SETMASK, nullptr, &mask_before);
	see_open_fds(before_call);
	float one = 1.0f;
	int32_t count = 1;
	double result = 0;
	errno = 1234;
	STDEV(&result, &one, &count);
	const bool errno_same = errno == 1234;
	pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
	see_open_fds(after_call);
	const bool fds_same = after_call == before_call;
	if (no_proc)
		umount("/proc");

	std::uint64_t bits;
	std::memcpy(&bits, &result, sizeof bits);
	char line[160];
	std::snprintf(line, sizeof line, "result 0x%016llX errno %s mask %s fds %s signals %d\n",
		static_cast<unsigned long long>(bits), errno_same ? "same" : "changed",
		same_mask(mask_before, mask_after) ? "same" : "changed", fds_same ? "same" : "changed",
		static_cast<int>(signals));
	report(line);
	return 0;
}
