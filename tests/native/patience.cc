/*
 * Scales a test's time limits by how long the box host takes to run. The command line is built
 * with any emulator words in front, then forked and timed three times, and the slowest time is
 * cached. Limits, pauses and the timeout message all read that cache, so whichever asks first also
 * waits for the measurement.
 */
#include "patience.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace patience {

using namespace std::chrono;

std::vector<std::string> host_command(const std::string &host, std::vector<std::string> args)
{
	args.insert(args.begin(), host);
#ifdef TAVRO_BOX_HOST_EMULATOR
	std::ifstream words(TAVRO_BOX_HOST_EMULATOR);
	std::vector<std::string> emulator;
	for (std::string word; std::getline(words, word);)
		if (!word.empty())
			emulator.push_back(word);
	args.insert(args.begin(), emulator.begin(), emulator.end());
#endif
	return args;
}

namespace {

// One start and end of the host; -1 ms if it could not be started or did
// not exit with 0 (then the ceiling is the wait: nothing is known).
milliseconds one_start()
{
	auto args = host_command(TAVRO_BOX_HOST, {"--start-only"});
	// These pointers refer into args, so args must stay unchanged until execvp.
	std::vector<char *> argv;
	for (auto &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	const auto began = steady_clock::now();
	pid_t pid = fork();
	if (pid < 0)
		return milliseconds(-1);
	if (pid == 0) {
		int null = open("/dev/null", O_RDWR);
		dup2(null, 0);
		dup2(null, 1);
		dup2(null, 2);
		execvp(argv[0], argv.data());
		// _exit keeps the child from running the test process's exit handlers; 127 makes the
		// parent return -1 ms.
		_exit(127);
	}
	int status = 0;
	while (waitpid(pid, &status, 0) < 0) {
	}
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return milliseconds(-1);
	return duration_cast<milliseconds>(steady_clock::now() - began);
}

milliseconds measure()
{
	milliseconds slowest{0};
	for (int i = 0; i < 3; ++i) {
		milliseconds took = one_start();
		if (took.count() < 0)
			return took;
		slowest = std::max(slowest, took);
	}
	return slowest;
}

} // namespace

milliseconds host_start()
{
	// A failed measurement is cached too and not retried.
	static const milliseconds measured = measure();
	return measured;
}

milliseconds wait(milliseconds base)
{
	// Without this branch, -1 ms would give base - 50 ms, and the outer max would return plain
	// base.
	if (host_start().count() < 0)
		return std::max(base, CEILING);
	// With base 10000 ms, a 40 ms start gives 12000; a 4000 ms start gives 210000, cut to 180000.
	return std::max(base, std::min(base + 50 * host_start(), CEILING));
}

milliseconds settle(milliseconds base)
{
	if (host_start().count() < 0)
		return std::max(base, milliseconds(5000));
	return std::max(base, std::min(base + 2 * host_start(), milliseconds(5000)));
}

std::string told(milliseconds waited)
{
	const std::string start = host_start().count() < 0
		? "the host did not start with --start-only"
		: "the host started in " + std::to_string(host_start().count()) + " ms";
	return " (waited " + std::to_string(waited.count()) + " ms; " + start + ")";
}

} // namespace patience
