// The native error box as a host meets it: on a real pseudo-terminal and
// through pipes, driven from one host program (box_host.cc) that reports on
// descriptor 3 what the call did to it. The host runs from copies in
// folders whose paths make the caption's rule visible.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "patience.h"

namespace {

using namespace std::chrono_literals;

// What the host reports after a box it could dismiss, or that needed none.
constexpr const char *HOST_FINE = "result 0x7FF8002000000000 errno same mask same fds same signals 0\n";

// A copy of the host at PATH (made with its folders), removed afterwards.
struct host_copy {
	std::string dir, path;
	host_copy(std::string folder, const std::string &subfolder)
	{
		folder += "XXXXXX";
		if (!mkdtemp(folder.data()))
			return;
		dir = folder;
		std::string where = dir;
		if (!subfolder.empty()) {
			where += "/" + subfolder;
			mkdir(where.c_str(), 0700);
		}
		path = where + "/box-host";
		std::ifstream from(TAVRO_BOX_HOST, std::ios::binary);
		std::ofstream to(path, std::ios::binary);
		to << from.rdbuf();
		to.close();
		chmod(path.c_str(), 0700);
	}
	~host_copy()
	{
		if (!dir.empty())
			std::system(("rm -rf '" + dir + "'").c_str());
	}
};

// The caption shows the folder's random part unless it comes after the cut
// or before the colon, so each copy's folder puts it there.
constexpr const char *LONG_FOLDER = "/tmp/tavro32-caption-cut-at-79-characters-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx-";
static_assert(std::char_traits<char>::length(LONG_FOLDER) == 80);

const host_copy &colon_host()
{
	static const host_copy copy("/tmp/tavro32-box-", "D:folder");
	return copy;
}

const host_copy &long_host()
{
	static const host_copy copy(LONG_FOLDER, "");
	return copy;
}

// Reads from fd until `done(seen)` or the time is up (waits for the host
// are scaled by its start: patience.h).
template <class Done>
bool read_while_not(int fd, std::string &seen, Done done, std::chrono::milliseconds limit)
{
	auto end = std::chrono::steady_clock::now() + limit;
	while (!done(seen)) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
		pollfd p = {fd, POLLIN, 0};
		if (poll(&p, 1, static_cast<int>(std::max(left, 0ms).count())) <= 0)
			return false;
		char buf[4096];
		ssize_t n = read(fd, buf, sizeof buf);
		if (n <= 0)
			return false;
		seen.append(buf, static_cast<std::size_t>(n));
	}
	return true;
}

// Reads from fd until `want` appears or the time is up.
bool read_until(int fd, std::string &seen, const std::string &want, std::chrono::milliseconds limit)
{
	return read_while_not(fd, seen, [&](const std::string &s) { return s.find(want) != std::string::npos; }, limit);
}

// The host's last report line, once it has ended (killed if it has not
// within the time).
struct host_end {
	std::string report;
	bool ended_in_time = false;
	int status = 0;
};

struct running_host {
	pid_t pid = -1;
	int terminal = -1; // the pty's master side, on a terminal
	int stderr_read = -1; // standard error's pipe, through pipes
	int report = -1;
	std::string reported;

	// Everything the host reported up to and including its result line,
	// waiting `limit` as the host's start scales it.
	host_end finish(std::chrono::milliseconds limit = 10s)
	{
		limit = patience::wait(limit);
		host_end end;
		// The whole result line.
		end.ended_in_time = read_while_not(report, reported, [](const std::string &s) {
			auto at = s.find("result ");
			return at != std::string::npos && s.find('\n', at) != std::string::npos;
		}, limit);
		if (!end.ended_in_time)
			kill(pid, SIGKILL);
		waitpid(pid, &end.status, 0);
		pid = -1;
		auto at = reported.find("result ");
		if (at != std::string::npos)
			end.report = reported.substr(at);
		return end;
	}

	// Nothing reported as a result yet, a while later.
	bool still_in_the_box(std::chrono::milliseconds settle = 300ms)
	{
		std::this_thread::sleep_for(patience::settle(settle));
		read_until(report, reported, "result ", 0ms);
		return reported.find("result ") == std::string::npos;
	}

	~running_host()
	{
		if (pid > 0) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
		for (int fd : {terminal, stderr_read, report})
			if (fd >= 0)
				close(fd);
	}
};

// The host's command line (through the emulator where it is another
// processor's).
std::vector<char *> argv_of(std::vector<std::string> &args)
{
	args = patience::host_command(args.front(), {args.begin() + 1, args.end()});
	std::vector<char *> argv;
	for (auto &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	return argv;
}

// The host on a new pseudo-terminal, its controlling terminal and standard
// input, output and error.
void start_on_terminal(running_host &host, std::vector<std::string> args)
{
	int fds[2];
	ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
	auto argv = argv_of(args);
	host.pid = forkpty(&host.terminal, nullptr, nullptr, nullptr);
	ASSERT_GE(host.pid, 0);
	if (host.pid == 0) {
		dup2(fds[1], 3);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	close(fds[1]);
	host.report = fds[0];
}

// The host without a controlling terminal, standard error a pipe.
void start_on_pipes(running_host &host, std::vector<std::string> args)
{
	int report[2], err[2];
	ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
	ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
	auto argv = argv_of(args);
	host.pid = fork();
	ASSERT_GE(host.pid, 0);
	if (host.pid == 0) {
		setsid();
		int null = open("/dev/null", O_RDWR);
		dup2(null, 0);
		dup2(null, 1);
		dup2(err[1], 2);
		dup2(report[1], 3);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	close(report[1]);
	close(err[1]);
	host.report = report[0];
	host.stderr_read = err[0];
}

std::string all_of(int fd)
{
	std::string text;
	char buf[65536];
	ssize_t n;
	while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
		if (n > 0)
			text.append(buf, static_cast<std::size_t>(n));
	return text;
}

// The line and the prompt as the terminal shows them (output processing
// turns each newline into CR LF), the host's caption from its colon folder.
constexpr const char *TERMINAL_SHOWS =
	"folder/box-host: sqrt: DOMAIN error\r\n(press Enter to continue)\r\n";

// Keys typed on the terminal: `first` must leave the box waiting, `then` dismisses it.
struct keys_case {
	const char *name, *label;
	bool raw;
	const char *first, *then;
};

class TerminalKeys : public ::testing::TestWithParam<keys_case> {};

TEST_P(TerminalKeys, DismissTheBox)
{
	const keys_case &c = GetParam();
	ASSERT_FALSE(colon_host().path.empty());
	running_host host;
	std::vector<std::string> args{colon_host().path};
	if (c.raw)
		args.push_back("--raw");
	start_on_terminal(host, args);
	std::string seen;
	ASSERT_TRUE(read_until(host.terminal, seen, "continue)\r\n", patience::wait(10s)))
		<< "the terminal showed: " << seen << patience::told(patience::wait(10s));
	EXPECT_EQ(seen, TERMINAL_SHOWS);
	ASSERT_TRUE(host.still_in_the_box()) << "the box did not wait";
	if (*c.first) {
		ASSERT_EQ(write(host.terminal, c.first, std::strlen(c.first)), (ssize_t)std::strlen(c.first));
		ASSERT_TRUE(host.still_in_the_box()) << c.name << ": the box was dismissed early";
	}
	ASSERT_EQ(write(host.terminal, c.then, std::strlen(c.then)), (ssize_t)std::strlen(c.then));
	host_end end = host.finish(5s);
	EXPECT_TRUE(end.ended_in_time) << c.name << " did not dismiss the box" << patience::told(patience::wait(5s));
	EXPECT_EQ(end.report, HOST_FINE);
}

INSTANTIATE_TEST_SUITE_P(PosixBox, TerminalKeys, ::testing::Values(
	// Enter as a terminal sends it, a CR the line discipline makes a newline.
	keys_case{"Enter", "Enter", false, "", "\r"},
	// Without CR-to-NL translation the CR itself arrives; other keys do not dismiss.
	keys_case{"CR in raw mode", "CarriageReturnInRawMode", true, "x", "\r"},
	// End of input: read gives 0, and the box returns instead of reading again.
	keys_case{"Ctrl-D", "EndOfInput", false, "", "\x04"}),
	[](const auto &info) { return std::string(info.param.label); });

// A signal the host handles without SA_RESTART interrupts the wait: the box
// keeps waiting; meanwhile its terminal descriptor is close-on-exec, and
// afterwards it is closed, the mask and errno are the host's.
TEST(PosixBoxTerminal, ASignalDuringTheWaitNeitherDismissesNorLosesTheBox)
{
	ASSERT_FALSE(colon_host().path.empty());
	running_host host;
	start_on_terminal(host, {colon_host().path});
	std::string seen;
	ASSERT_TRUE(read_until(host.terminal, seen, "continue)\r\n", patience::wait(10s)))
		<< "the terminal showed: " << seen << patience::told(patience::wait(10s));
	ASSERT_TRUE(host.still_in_the_box(100ms));
	kill(host.pid, SIGUSR1);
	EXPECT_TRUE(read_until(host.report, host.reported, "\n", patience::wait(5s))) << patience::told(patience::wait(5s));
	EXPECT_EQ(host.reported, "open 1 cloexec 1\n") << "the descriptors the box holds while it waits";
	EXPECT_TRUE(host.still_in_the_box()) << "the signal dismissed the box";
	ASSERT_EQ(write(host.terminal, "\r", 1), 1);
	host_end end = host.finish(5s);
	EXPECT_TRUE(end.ended_in_time) << "Enter after the signal did not dismiss the box"
		<< patience::told(patience::wait(5s));
	EXPECT_EQ(end.report, "result 0x7FF8002000000000 errno same mask same fds same signals 1\n");
	// The prompt once: the box went on waiting, it did not start again.
	read_until(host.terminal, seen, "\n\n", patience::settle(200ms));
	EXPECT_EQ(seen, std::string(TERMINAL_SHOWS) + "\r\n");
}

// Without a terminal: the line on standard error, byte for byte, the
// caption by the rule for where the host was started from.
struct caption_case {
	const char *name;
	const char *line;
};

class StderrLine : public ::testing::TestWithParam<caption_case> {};

TEST_P(StderrLine, IsTheCaptionAndTheMessage)
{
	const std::string kind = GetParam().name;
#ifdef TAVRO_BOX_HOST_EMULATOR
	// qemu-user answers /proc/self/exe itself, mounted /proc or not.
	if (kind == "no_proc")
		GTEST_SKIP() << "under an emulator that answers /proc/self/exe itself, /proc cannot be taken away";
#endif
	std::vector<std::string> args;
	if (kind == "long") {
		ASSERT_FALSE(long_host().path.empty());
		ASSERT_GT(long_host().path.size(), 79u);
		args = {long_host().path};
	} else if (kind == "colon") {
		ASSERT_FALSE(colon_host().path.empty());
		args = {colon_host().path};
	} else {
		args = {colon_host().path, "--hide-proc"};
	}
	running_host host;
	start_on_pipes(host, args);
	host_end end = host.finish();
	if (kind == "no_proc" && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 4)
		GTEST_SKIP() << "no mount namespace to hide /proc in: neither CAP_SYS_ADMIN nor user namespaces";
	EXPECT_TRUE(end.ended_in_time) << "the box waited without a terminal" << patience::told(patience::wait(10s));
	EXPECT_EQ(end.report, HOST_FINE);
	EXPECT_EQ(all_of(host.stderr_read), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(PosixBox, StderrLine, ::testing::Values(
	// The path cut to 79 characters before the rule.
	caption_case{"long",
		"/tmp/tavro32-caption-cut-at-79-characters-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx: sqrt: DOMAIN error\n"},
	// No backslash: what follows the last colon.
	caption_case{"colon", "folder/box-host: sqrt: DOMAIN error\n"},
	// No /proc/self/exe: the library's name.
	caption_case{"no_proc", "tavro32.dll: sqrt: DOMAIN error\n"}),
	[](const auto &info) { return std::string(info.param.name); });

// A signal while the line waits for room in a full pipe: the line arrives
// once, whole; SIGPIPE, blocked by the host, stays blocked. Each signal is
// sent once the host has reported the one before: two sent while it is not
// running (a busy machine, an emulator) would arrive as one.
TEST(PosixBoxPipe, ASignalWhileTheLineWaitsForRoomNeitherLosesNorRepeatsIt)
{
	ASSERT_FALSE(colon_host().path.empty());
	running_host host;
	start_on_pipes(host, {colon_host().path, "--fill-stderr", "--block-sigpipe"});
	ASSERT_TRUE(read_until(host.report, host.reported, "filled\n", patience::wait(10s)))
		<< host.reported << patience::told(patience::wait(10s));
	auto reports_of_signals = [](const std::string &s) {
		std::size_t n = 0;
		for (auto at = s.find("open "); at != std::string::npos; at = s.find("open ", at + 1))
			n++;
		return n;
	};
	for (std::size_t i = 1; i <= 3; ++i) {
		std::this_thread::sleep_for(100ms);
		kill(host.pid, SIGUSR1);
		ASSERT_TRUE(read_while_not(host.report, host.reported,
			[&](const std::string &s) { return reports_of_signals(s) >= i; }, patience::wait(10s)))
			<< "no report of signal " << i << ": " << host.reported << patience::told(patience::wait(10s));
	}
	ASSERT_TRUE(host.still_in_the_box(100ms)) << "the line was not waiting for room";
	std::string written = all_of(host.stderr_read);
	host_end end = host.finish();
	EXPECT_EQ(end.report, "result 0x7FF8002000000000 errno same mask same fds same signals 3\n");
	auto line = written.find_first_not_of('\0');
	ASSERT_NE(line, std::string::npos) << "no line";
	EXPECT_EQ(written.substr(line), "folder/box-host: sqrt: DOMAIN error\n");
}

} // namespace
