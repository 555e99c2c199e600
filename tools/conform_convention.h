// The calling convention tavro-conform checks, one file per architecture
// (conform_i686.cc: stdcall; conform_x86_64.cc: x64), behind this interface.
#ifndef TAVRO_CONFORM_CONVENTION_H
#define TAVRO_CONFORM_CONVENTION_H

#include <cstdint>
#include <string>
#include <vector>

#include "harness/probe.h"

namespace tavro::conform {

// The title of the group of calling-convention checks.
extern const char *const convention_title;

// "stdcall" or "x64", for the usage text.
extern const char *const convention_name;

// 32 or 64: the DLLs this build of tavro-conform checks.
extern const int dll_bits;

// How the stack pointer and the callee-saved registers came back from a
// call under the probe, as one failure text each; empty when they are kept.
std::vector<std::string> convention_problems(const probe_result &r);

// The function value in the return register, as 32 bits.
uint32_t returned(const probe_result &r);

// An address in hex, as wide as this build's pointers.
std::string hex_address(uint64_t address);

} // namespace tavro::conform

#endif
