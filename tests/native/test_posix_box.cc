// Natively the error box is a line on standard error that waits for Enter
// on the controlling terminal, and only there.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "harness/run_case.h"
#include "hostlib/box_watch.h"
#include "model.h"
#include "patience.h"
#include "test_api.h"
#include "workload.h"

using namespace tavro;

namespace {

// Reads what the terminal shows until `want` appears or the time is up
// (scaled by how long a program takes to start here: patience.h).
bool read_until(int master, std::string &seen, const char *want, std::chrono::milliseconds limit)
{
	auto end = std::chrono::steady_clock::now() + patience::wait(limit);
	while (seen.find(want) == std::string::npos) {
		int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
		if (left <= 0)
			return false;
		pollfd p = {master, POLLIN, 0};
		if (poll(&p, 1, left) <= 0)
			return false;
		char buf[256];
		ssize_t n = read(master, buf, sizeof buf);
		if (n <= 0)
			return false;
		seen.append(buf, (size_t)n);
	}
	return true;
}

// Types Enter on the terminal and waits for the child to end (10 s as
// scaled by patience.h); a child that does not is killed.
bool press_enter(int master, pid_t child, int *status)
{
	if (write(master, "\r", 1) != 1)
		return false;
	auto end = std::chrono::steady_clock::now() + patience::wait(std::chrono::seconds(10));
	pid_t done = 0;
	while ((done = waitpid(child, status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	if (done == 0) {
		kill(child, SIGKILL);
		waitpid(child, status, 0);
	}
	return done == child;
}

TEST(PosixBox, TheSuiteRunsWithoutAControllingTerminal)
{
	// Every domain error in the other tests returns at once only because of this.
	int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
	if (tty >= 0)
		close(tty);
	EXPECT_LT(tty, 0) << "run the tests under setsid: an error box would wait for Enter";
}

TEST(PosixBox, WithoutATerminalTheLineIsWrittenAndTheCallGoesOn)
{
	box_watch watch;
	float one = 1.0f;
	EXPECT_EQ(hex64(call_stat(test_api().stat[TAVRO_STDEV], &one, 1)), hex64(MODEL_DOMAIN_NAN_BITS));
	const auto &boxes = watch.finish();
	ASSERT_EQ(boxes.size(), 1u);
	EXPECT_EQ(boxes[0].caption + ": " + boxes[0].text, expected_caption() + ": sqrt: DOMAIN error");
}

// On a terminal the call blocks, its result still unwritten, until Enter.
TEST(PosixBox, OnATerminalTheCallWaitsForEnter)
{
	const library_api &api = test_api();
	auto *shared = static_cast<uint64_t *>(
		mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
	ASSERT_NE(shared, MAP_FAILED);
	*shared = TAVRO_UNWRITTEN;

	int master;
	pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
	ASSERT_GE(child, 0);
	if (child == 0) {
		float one = 1.0f;
		int32_t count = 1;
		api.stat[TAVRO_STDEV](reinterpret_cast<double *>(shared), &one, &count);
		_exit(0);
	}

	std::string seen;
	EXPECT_TRUE(read_until(master, seen, "Enter", std::chrono::seconds(10)))
		<< "the terminal showed: " << seen << patience::told(patience::wait(std::chrono::seconds(10)));
	EXPECT_NE(seen.find("sqrt: DOMAIN error"), std::string::npos) << seen;

	// Still waiting a while later, with nothing written.
	std::this_thread::sleep_for(patience::settle(std::chrono::milliseconds(300)));
	int status = 0;
	EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the call returned before Enter";
	EXPECT_EQ(hex64(*shared), hex64(TAVRO_UNWRITTEN));

	EXPECT_TRUE(press_enter(master, child, &status))
		<< "Enter did not dismiss the box" << patience::told(patience::wait(std::chrono::seconds(10)));
	EXPECT_EQ(hex64(*shared), hex64(MODEL_DOMAIN_NAN_BITS));
	close(master);
	munmap(shared, sizeof(uint64_t));
}

// While one thread of a host waits in the box for Enter, the host's other
// threads each complete thousands of calls, with the results they give alone.
TEST(PosixBox, OtherThreadsCarryOnWhileABoxWaitsForEnter)
{
	const library_api &api = test_api();
	workload w; // the serial results, made before the host starts
	struct shared_state {
		uint64_t box_result;
		std::atomic<int> go, done, box_returned;
		long calls, mismatches;
		char first[256];
	};
	void *memory = mmap(nullptr, sizeof(shared_state), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(memory, MAP_FAILED);
	auto *shared = new (memory) shared_state{TAVRO_UNWRITTEN, {0}, {0}, {0}, 0, 0, ""};

	int master;
	pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
	ASSERT_GE(child, 0);
	if (child == 0) {
		std::thread box([&] {
			float one = 1.0f;
			int32_t count = 1;
			api.stat[TAVRO_STDEV](reinterpret_cast<double *>(&shared->box_result), &one, &count);
			shared->box_returned = 1;
		});
		while (!shared->go)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		workload_report r = w.run(8, 2000);
		shared->calls = r.calls;
		shared->mismatches = r.mismatches;
		std::snprintf(shared->first, sizeof shared->first, "%s", r.first.c_str());
		shared->done = 1;
		box.join();
		_exit(0);
	}

	std::string seen;
	EXPECT_TRUE(read_until(master, seen, "Enter", std::chrono::seconds(10)))
		<< "the terminal showed: " << seen << patience::told(patience::wait(std::chrono::seconds(10)));
	shared->go = 1;
	const auto others = patience::wait(std::chrono::seconds(60));
	auto end = std::chrono::steady_clock::now() + others;
	while (!shared->done && std::chrono::steady_clock::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_TRUE(shared->done) << "the other threads did not finish while the box waited" << patience::told(others);
	EXPECT_EQ(shared->box_returned, 0) << "the box returned before Enter";
	EXPECT_EQ(hex64(shared->box_result), hex64(TAVRO_UNWRITTEN));
	EXPECT_EQ(shared->calls, 8L * 2000);
	EXPECT_EQ(shared->mismatches, 0) << shared->first;

	int status = 0;
	EXPECT_TRUE(press_enter(master, child, &status))
		<< "Enter did not dismiss the box" << patience::told(patience::wait(std::chrono::seconds(10)));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	EXPECT_EQ(hex64(shared->box_result), hex64(MODEL_DOMAIN_NAN_BITS));
	close(master);
	shared->~shared_state();
	munmap(memory, sizeof(shared_state));
}

// Standard error as unusual hosts have it. Each host is a child process
// that calls STDEV with one outcome (a domain error) and exits with a code
// saying what it saw; a host killed by a signal never got its result.
enum class host_stderr { closed_pipe, closed_pipe_sigpipe_pending, not_open };

const char *name_of(host_stderr kind)
{
	switch (kind) {
	case host_stderr::closed_pipe: return "a pipe whose reader has gone";
	case host_stderr::closed_pipe_sigpipe_pending: return "a closed pipe, with a SIGPIPE the host blocked already pending";
	case host_stderr::not_open: return "not open";
	}
	return "?";
}

enum host_exit { HOST_OK = 0, HOST_WRONG_RESULT = 10, HOST_SIGPIPE_LEFT, HOST_SIGPIPE_TAKEN, HOST_ERRNO_CHANGED, HOST_SETUP };

bool sigpipe_pending()
{
	sigset_t pending;
	sigemptyset(&pending);
	sigpending(&pending);
	return sigismember(&pending, SIGPIPE) == 1;
}

int run_host(const library_api &api, host_stderr kind)
{
	std::signal(SIGPIPE, SIG_DFL);
	if (kind == host_stderr::not_open) {
		close(STDERR_FILENO);
	} else {
		int fds[2];
		if (pipe(fds) != 0 || dup2(fds[1], STDERR_FILENO) < 0)
			return HOST_SETUP;
		close(fds[0]);
		close(fds[1]);
	}
	const bool host_pending = kind == host_stderr::closed_pipe_sigpipe_pending;
	if (host_pending) {
		// The host blocks SIGPIPE itself and has one waiting.
		sigset_t pipe_only;
		sigemptyset(&pipe_only);
		sigaddset(&pipe_only, SIGPIPE);
		pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
		raise(SIGPIPE);
		if (!sigpipe_pending())
			return HOST_SETUP;
	}

	errno = 1234;
	float one = 1.0f;
	if (call_stat(api.stat[TAVRO_STDEV], &one, 1) != MODEL_DOMAIN_NAN_BITS)
		return HOST_WRONG_RESULT;
	if (errno != 1234)
		return HOST_ERRNO_CHANGED;
	if (!host_pending && sigpipe_pending())
		return HOST_SIGPIPE_LEFT;
	if (host_pending && !sigpipe_pending())
		return HOST_SIGPIPE_TAKEN;
	return HOST_OK;
}

class HostStderr : public ::testing::TestWithParam<host_stderr> {};

TEST_P(HostStderr, TheCallReturnsAndTheHostCarriesOn)
{
	const library_api &api = test_api();
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0)
		_exit(run_host(api, GetParam()));
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_FALSE(WIFSIGNALED(status)) << "standard error " << name_of(GetParam())
		<< ": the host was killed by signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status)) << ")";
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), HOST_OK) << "standard error " << name_of(GetParam())
		<< ": 10 wrong result, 11 a SIGPIPE left pending, 12 the host's own SIGPIPE taken, 13 errno changed, 14 setup";
}

INSTANTIATE_TEST_SUITE_P(PosixBox, HostStderr,
	::testing::Values(host_stderr::closed_pipe, host_stderr::closed_pipe_sigpipe_pending, host_stderr::not_open));

} // namespace
