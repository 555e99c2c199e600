// stdcall on i686: the callee pops its arguments, and EBX, ESI, EDI and EBP
// come back as the caller left them.
#include <cinttypes>
#include <cstdio>

#include "conform_convention.h"
#include "hostlib/hex.h"

namespace tavro::conform {

const char *const convention_title = "stdcall, registers and control settings";
const char *const convention_name = "stdcall";
const int dll_bits = 32;

using tavro::hex32;

// The probe loads each register with a known PROBE_ value, so a callee that fails to restore one
// shows up as a mismatch here. An empty list means the convention was kept.
std::vector<std::string> convention_problems(const probe_result &r)
{
	std::vector<std::string> wrong;
	char buf[256];
	// Negative means bytes left on the stack: three 4-byte arguments that were not popped give
	// -12, which the unsigned cast turns into FFFFFFF4 in hex.
	if (r.stack_delta != 0) {
		std::snprintf(buf, sizeof buf, "ESP after the call minus ESP before the pushes expected %s, got %s (%+d bytes: %s)",
		              hex32(0).c_str(), hex32((uint32_t)r.stack_delta).c_str(), (int)r.stack_delta,
		              r.stack_delta < 0 ? "the callee left its arguments: not stdcall" : "the callee popped too much");
		wrong.push_back(buf);
	}
	const struct {
		const char *name;
		uint32_t want, got;
	} regs[] = {
		{"EBX", PROBE_EBX, r.ebx}, {"ESI", PROBE_ESI, r.esi}, {"EDI", PROBE_EDI, r.edi}, {"EBP", PROBE_EBP, r.ebp},
	};
	for (const auto &reg : regs)
		if (reg.got != reg.want)
			wrong.push_back(std::string(reg.name) + " not preserved, expected " + hex32(reg.want) + ", got " + hex32(reg.got));
	return wrong;
}

uint32_t returned(const probe_result &r)
{
	return r.eax;
}

// The cast drops nothing for an address of this 32-bit process.
std::string hex_address(uint64_t address)
{
	return hex32((uint32_t)address);
}

} // namespace tavro::conform
