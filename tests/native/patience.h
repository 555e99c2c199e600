// How long a test waits for a program it drives. Natively the host starts
// in a millisecond; under qemu-user, on a busy machine, it can take
// seconds, and everything it does afterwards is as much slower. So every
// wait is scaled by how long a trivial program of the same kind (the box
// host, started through the same emulator, exiting at once) took to start
// and end: measured once per test process, the slowest of three starts.
// A ceiling still ends a wait on a program that really hangs, and a wait
// that runs out says how long the measurement took.
#ifndef TAVRO_PATIENCE_H
#define TAVRO_PATIENCE_H

#include <chrono>
#include <string>
#include <vector>

namespace patience {

// The box host's command line: a host built for another processor is
// started through the emulator whose words TAVRO_BOX_HOST_EMULATOR's file
// holds.
std::vector<std::string> host_command(const std::string &host, std::vector<std::string> args);

// How long the box host took to start and end with --start-only (measured
// on the first call); -1 ms if it did not, and then every wait is the
// ceiling.
std::chrono::milliseconds host_start();

// A wait of `base` on an idle machine, natively: base plus 50 host starts,
// at most the ceiling (but never less than base).
std::chrono::milliseconds wait(std::chrono::milliseconds base);

// A pause in which nothing must happen: base plus two host starts, at most
// five seconds.
std::chrono::milliseconds settle(std::chrono::milliseconds base);

// " (waited N ms; the host started in M ms)", for a wait that ran out.
std::string told(std::chrono::milliseconds waited);

constexpr std::chrono::milliseconds CEILING{180000};

} // namespace patience

#endif
