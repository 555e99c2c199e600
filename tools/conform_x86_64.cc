// The x64 convention: RSP comes back where the call left it, and RBX, RBP,
// RDI, RSI, R12 to R15 and XMM6 to XMM15 as the caller left them.
#include <cinttypes>
#include <cstdio>

#include "conform_convention.h"
#include "hostlib/hex.h"

namespace tavro::conform {

const char *const convention_title = "x64 calls, registers and control settings";
const char *const convention_name = "x64";
const int dll_bits = 64;

namespace {

using tavro::hex64;

std::string hex128(uint64_t lo, uint64_t hi)
{
	char buf[40];
	std::snprintf(buf, sizeof buf, "0x%016" PRIX64 "%016" PRIX64, hi, lo);
	return buf;
}

} // namespace

std::vector<std::string> convention_problems(const probe_result &r)
{
	std::vector<std::string> wrong;
	if (r.stack_delta != 0)
		wrong.push_back("RSP after the call minus RSP at the call expected " + hex64(0) + ", got " +
		                hex64((uint64_t)r.stack_delta) + " (" + std::to_string(r.stack_delta) + " bytes)");
	const char *names[] = PROBE_GPR_NAMES;
	const uint64_t want[] = PROBE_GPR_VALUES;
	for (int i = 0; i < 8; i++)
		if (r.gpr[i] != want[i])
			wrong.push_back(std::string(names[i]) + " not preserved, expected " + hex64(want[i]) + ", got " + hex64(r.gpr[i]));
	for (int i = 0; i < 10; i++) {
		uint64_t lo = PROBE_XMM_LO + (uint64_t)i, hi = PROBE_XMM_HI + (uint64_t)i;
		if (r.xmm[i][0] != lo || r.xmm[i][1] != hi)
			wrong.push_back("XMM" + std::to_string(6 + i) + " not preserved, expected " + hex128(lo, hi) + ", got " +
			                hex128(r.xmm[i][0], r.xmm[i][1]));
	}
	return wrong;
}

uint32_t returned(const probe_result &r)
{
	return (uint32_t)r.rax;
}

std::string hex_address(uint64_t address)
{
	return hex64(address);
}

} // namespace tavro::conform
