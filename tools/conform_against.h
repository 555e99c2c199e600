// tavro-conform --against: two DLLs side by side, call by call
// (conform_against.cc), on the core the checking mode uses too
// (conform_core.h).
#ifndef TAVRO_CONFORM_AGAINST_H
#define TAVRO_CONFORM_AGAINST_H

#include "conform_core.h"

namespace tavro::conform {

// Its --help.
void against_usage(FILE *to);

// The whole mode: argv as main received it, with "--against" among it
// (and neither --help nor --version, which tavro-conform.cc answers).
// PASSED when the two DLLs agree on every call, FAILED when they differ,
// BAD_USAGE for bad usage or an unreadable file, BAD_LIBRARY when a DLL
// cannot be loaded, lacks an export or is for the other architecture,
// NO_DISPLAY without a display.
exit_status against_main(int argc, char **argv);

} // namespace tavro::conform

#endif
