// Results that depend on widening subnormal outcomes exactly, whatever a
// host's settings make of subnormal operands (MXCSR's denormals-are-zero,
// ARM's flush-to-zero): one table for the host-settings tests of each
// processor.
#ifndef TAVRO_TEST_WIDEN_CASES_H
#define TAVRO_TEST_WIDEN_CASES_H

#include <cstdint>
#include <vector>

#include "harness/cases.h"

struct widen_case {
	const char *name;
	int stat;
	std::vector<uint32_t> outcomes;
	uint64_t expect;
};

inline const widen_case widen_cases[] = {
	{"min of 2^-149, 2^-127", tavro::TAVRO_MIN, {0x00000001u, 0x00400000u}, 0x36A0000000000000ull},
	{"max of -2^-149, -2^-127", tavro::TAVRO_MAX, {0x80000001u, 0x80400000u}, 0xB6A0000000000000ull},
	{"min of the largest subnormal and 1", tavro::TAVRO_MIN, {0x3F800000u, 0x007FFFFFu}, 0x380FFFFFC0000000ull},
	{"max of -1 and -2^-149", tavro::TAVRO_MAX, {0xBF800000u, 0x80000001u}, 0xB6A0000000000000ull},
	{"max of +0 and -2^-149 keeps +0", tavro::TAVRO_MAX, {0x00000000u, 0x80000001u}, 0x0000000000000000ull},
	{"min of -0 alone", tavro::TAVRO_MIN, {0x80000000u}, 0x8000000000000000ull},
	// 2^-149 and 3 * 2^-149: variance 2^-297, deviation sqrt(2) * 2^-149.
	{"stdev of 2^-149, 3 * 2^-149", tavro::TAVRO_STDEV, {0x00000001u, 0x00000003u}, 0x36A6A09E667F3BCDull},
};

#endif
