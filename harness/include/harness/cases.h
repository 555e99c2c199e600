/*
 * The case table: inputs and the 64-bit pattern each statistic must leave
 * in the result location. The native tests, the tests of the DLL under
 * Wine and tavro-conform all run this one table.
 */
#ifndef TAVRO_CASES_H
#define TAVRO_CASES_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "hostlib/stat_kind.h"
#include "tavro32_contract.h"

namespace tavro {

/* The outcome array of a case: every element is `fill` except the last
   `ntail`, which are tail[0 .. ntail-1]. */
struct case_outcomes {
	uint32_t fill;        /* binary32 pattern */
	int32_t ntail;
	std::array<uint32_t, 10> tail;
};

struct table_case {
	const char *name;
	stat_kind stat;
	int32_t count;        /* what the count reference points at */
	int32_t length;       /* elements in the outcome array; a read past it faults */
	case_outcomes outcomes;
	uint64_t expect;      /* binary64 pattern of the result */
	int boxes;            /* error boxes the call shows */
};

extern const table_case case_table[];
extern const size_t case_count;

const char *stat_name(stat_kind stat);

/* Writes the case's `length` outcomes to out. */
void fill_outcomes(const table_case *c, float *out);

} // namespace tavro

#endif
