#include "harness/cases.h"

#include <climits>
#include <cstring>

namespace tavro {

namespace {

constexpr uint32_t F_ONE     = 0x3F800000u;
constexpr uint32_t F_TWO     = 0x40000000u;
constexpr uint32_t F_THREE   = 0x40400000u;
constexpr uint32_t F_FIVE    = 0x40A00000u;
constexpr uint32_t F_SIX     = 0x40C00000u;
constexpr uint32_t F_SEVEN   = 0x40E00000u;
constexpr uint32_t F_TENTH   = 0x3DCCCCCDu; /* 0.1 rounded to binary32 */
constexpr uint32_t F_MAX     = 0x7F7FFFFFu; /* largest finite binary32 */
constexpr uint32_t F_INF     = 0x7F800000u;
constexpr uint32_t F_QNAN    = 0x7FC00000u;
constexpr uint32_t F_NEG_NAN = 0xFFC00000u;
constexpr uint32_t F_PZERO   = 0x00000000u;
constexpr uint32_t F_NZERO   = 0x80000000u;
constexpr uint32_t F_NEG_INF = F_INF | F_NZERO;
/* Two quiet NaNs of opposite signs and different payloads, and two
   signalling ones, which every operation and every widening quiets. */
constexpr uint32_t F_NAN_A   = 0x7FC01000u; /* widens to D_NAN_A */
constexpr uint32_t F_NAN_B   = 0xFFC00800u; /* widens to D_NAN_B */
constexpr uint32_t F_SNAN    = 0x7F800001u; /* quiet: 0x7FC00001 */
constexpr uint32_t F_NEG_SNAN = 0xFF800123u; /* quiet: 0xFFC00123 */

constexpr uint64_t D_PZERO      = 0x0000000000000000ull;
constexpr uint64_t D_NZERO      = 0x8000000000000000ull;
constexpr uint64_t D_ONE        = 0x3FF0000000000000ull;
constexpr uint64_t D_TWO        = 0x4000000000000000ull;
constexpr uint64_t D_THREE      = 0x4008000000000000ull;
constexpr uint64_t D_SIX        = 0x4018000000000000ull;
constexpr uint64_t D_SEVEN      = 0x401C000000000000ull;
constexpr uint64_t D_INF        = 0x7FF0000000000000ull;
constexpr uint64_t D_NEG_INF    = 0xFFF0000000000000ull;
constexpr uint64_t D_QNAN       = 0x7FF8000000000000ull; /* a widened 0x7FC00000 */
constexpr uint64_t D_DEFAULT_NAN = 0xFFF8000000000000ull; /* what 0/0 and inf-inf give on x86 */
constexpr uint64_t OVERLIMIT    = 0x7FEFFFFFD7B9609Aull;
constexpr uint64_t DOMAIN       = 0x7FF8002000000000ull;
/* A widened NaN: the sign, then the binary32 fraction (quieted) at the top
   of the binary64 one, 29 bits up. */
constexpr uint64_t D_NAN_A      = 0x7FF8020000000000ull; /* F_NAN_A: payload bit 12 -> 41 */
constexpr uint64_t D_NAN_B      = 0xFFF8010000000000ull; /* F_NAN_B: payload bit 11 -> 40 */
constexpr uint64_t D_SNAN       = 0x7FF8000020000000ull; /* F_SNAN: 0x400001 << 29 */
constexpr uint64_t D_NEG_SNAN   = 0xFFF8002460000000ull; /* F_NEG_SNAN: 0x400123 << 29 */

/* An explicit list of outcomes, as long as the array. */
template <class... Bits> constexpr case_outcomes list(Bits... bits)
{
	return {0, static_cast<int32_t>(sizeof...(bits)), {static_cast<uint32_t>(bits)...}};
}
/* Outcomes that all have one pattern ... */
constexpr case_outcomes filled(uint32_t bits)
{
	return {bits, 0, {}};
}
/* ... but for the last. */
constexpr case_outcomes filled(uint32_t bits, uint32_t last)
{
	return {bits, 1, {last}};
}

constexpr case_outcomes ONE_TO_TEN = list(0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u, 0x40A00000u,
                                           0x40C00000u, 0x40E00000u, 0x41000000u, 0x41100000u, 0x41200000u);

} // namespace

constexpr table_case case_table[] = {
	/* name                                 stat           count  length outcomes              expect     boxes */
	{"mean of 1..10 is 5.5",                TAVRO_AVERAGE, 10,    10,    ONE_TO_TEN,           0x4016000000000000ull, 0},
	{"mean drifts: 5000 x 0.1f",            TAVRO_AVERAGE, 5000,  5000,  filled(F_TENTH),      0x3FB999E120000000ull, 0}, /* 0.10000426322221756 */
	{"mean over the limit: 5001 x 0.1f",    TAVRO_AVERAGE, 5001,  5001,  filled(F_TENTH),      OVERLIMIT, 0},
	{"mean rounds the sum each step",       TAVRO_AVERAGE, 3,     3,     list(0x4CBEBC20u, F_ONE, 0xCCBEBC20u), D_PZERO, 0}, /* 1e8, 1, -1e8 */
	{"mean overflows to +inf",              TAVRO_AVERAGE, 2,     2,     filled(F_MAX),        D_INF, 0},
	{"mean overflows to -inf",              TAVRO_AVERAGE, 2,     2,     filled(F_MAX | F_NZERO), D_NEG_INF, 0},
	{"mean of one outcome",                 TAVRO_AVERAGE, 1,     1,     list(0x40500000u),    0x400A000000000000ull, 0}, /* 3.25 */
	{"mean of one -0.0 is +0.0",            TAVRO_AVERAGE, 1,     1,     list(F_NZERO),        D_PZERO, 0},
	{"mean of two subnormals",              TAVRO_AVERAGE, 2,     2,     filled(0x00000001u),  0x36A0000000000000ull, 0},
	{"mean of +inf and -inf is NaN",        TAVRO_AVERAGE, 2,     2,     list(F_INF, F_NEG_INF), D_DEFAULT_NAN, 0},
	{"mean keeps a NaN's payload",          TAVRO_AVERAGE, 3,     3,     list(F_ONE, 0x7FC12345u, F_TWO), 0x7FF82468A0000000ull, 0},
	{"mean of count 0 is 0/0",              TAVRO_AVERAGE, 0,     0,     filled(F_ONE),        D_DEFAULT_NAN, 0},
	{"mean of count -1 is -0.0",            TAVRO_AVERAGE, -1,    0,     filled(F_ONE),        D_NZERO, 0},
	{"mean of the lowest count is -0.0",    TAVRO_AVERAGE, INT_MIN, 0,   filled(F_ONE),        D_NZERO, 0},
	/* Two NaNs meet in the running sum: the sum's, the first that entered it, survives. */
	{"mean of +NaN A, -NaN B keeps A",      TAVRO_AVERAGE, 2,     2,     list(F_NAN_A, F_NAN_B), D_NAN_A, 0},
	{"mean of -NaN B, +NaN A keeps B",      TAVRO_AVERAGE, 2,     2,     list(F_NAN_B, F_NAN_A), D_NAN_B, 0},
	{"mean quiets a signalling NaN",        TAVRO_AVERAGE, 2,     2,     list(F_ONE, F_SNAN),  D_SNAN, 0},
	{"mean keeps a -sNaN, quieted, over A", TAVRO_AVERAGE, 2,     2,     list(F_NEG_SNAN, F_NAN_A), D_NEG_SNAN, 0},
	{"mean keeps A over a later sNaN",      TAVRO_AVERAGE, 2,     2,     list(F_NAN_A, F_SNAN), D_NAN_A, 0},
	/* inf + -inf makes the sum the default NaN, which then beats A. */
	{"mean of +inf, -inf, +NaN A is the default NaN", TAVRO_AVERAGE, 3, 3,     list(F_INF, F_NEG_INF, F_NAN_A), D_DEFAULT_NAN, 0},
	{"mean of +inf, +inf is +inf",          TAVRO_AVERAGE, 2,     2,     filled(F_INF),        D_INF, 0},
	{"mean of -inf, 1 is -inf",             TAVRO_AVERAGE, 2,     2,     list(F_NEG_INF, F_ONE), D_NEG_INF, 0},

	{"min of 3, 1, 2",                      TAVRO_MIN,     3,     3,     list(F_THREE, F_ONE, F_TWO), D_ONE, 0},
	{"max of 3, 1, 2",                      TAVRO_MAX,     3,     3,     list(F_THREE, F_ONE, F_TWO), D_THREE, 0},
	{"min reads the last of 5000",          TAVRO_MIN,     5000,  5000,  filled(F_TWO, F_ONE), D_ONE, 0},
	{"max reads the last of 5000",          TAVRO_MAX,     5000,  5000,  filled(F_ONE, F_TWO), D_TWO, 0},
	{"min over the limit",                  TAVRO_MIN,     5001,  5001,  filled(F_ONE),        OVERLIMIT, 0},
	{"max over the limit",                  TAVRO_MAX,     5001,  5001,  filled(F_ONE),        OVERLIMIT, 0},
	{"min of count 1 is element 0",         TAVRO_MIN,     1,     1,     list(F_SEVEN),        D_SEVEN, 0},
	{"max of count 1 is element 0",         TAVRO_MAX,     1,     1,     list(F_SEVEN),        D_SEVEN, 0},
	{"min of count 0 is element 0",         TAVRO_MIN,     0,     1,     list(F_SEVEN),        D_SEVEN, 0},
	{"max of count 0 is element 0",         TAVRO_MAX,     0,     1,     list(F_SEVEN),        D_SEVEN, 0},
	{"min of count -5 is element 0",        TAVRO_MIN,     -5,    1,     list(F_SEVEN),        D_SEVEN, 0},
	{"max of the lowest count is element 0", TAVRO_MAX,    INT_MIN, 1,   list(F_SEVEN),        D_SEVEN, 0},
	{"min of +0, -0 keeps +0",              TAVRO_MIN,     2,     2,     list(F_PZERO, F_NZERO), D_PZERO, 0},
	{"max of +0, -0 keeps +0",              TAVRO_MAX,     2,     2,     list(F_PZERO, F_NZERO), D_PZERO, 0},
	{"min of -0, +0 keeps -0",              TAVRO_MIN,     2,     2,     list(F_NZERO, F_PZERO), D_NZERO, 0},
	{"max of -0, +0 keeps -0",              TAVRO_MAX,     2,     2,     list(F_NZERO, F_PZERO), D_NZERO, 0},
	{"min of 5, NaN, 7, 6: NaN replaces",   TAVRO_MIN,     4,     4,     list(F_FIVE, F_QNAN, F_SEVEN, F_SIX), D_SIX, 0},
	{"max of 5, NaN, 7, 6: NaN skipped",    TAVRO_MAX,     4,     4,     list(F_FIVE, F_QNAN, F_SEVEN, F_SIX), D_SEVEN, 0},
	{"min of NaN, 1 is 1",                  TAVRO_MIN,     2,     2,     list(F_QNAN, F_ONE),  D_ONE, 0},
	{"max of NaN, 1 stays NaN",             TAVRO_MAX,     2,     2,     list(F_QNAN, F_ONE),  D_QNAN, 0},
	{"max of -NaN, 1 stays -NaN",           TAVRO_MAX,     2,     2,     list(F_NEG_NAN, F_ONE), D_DEFAULT_NAN, 0},
	{"min of 1, 2, NaN ends on NaN",        TAVRO_MIN,     3,     3,     list(F_ONE, F_TWO, F_QNAN), D_QNAN, 0},
	{"max of 1, 2, NaN is 2",               TAVRO_MAX,     3,     3,     list(F_ONE, F_TWO, F_QNAN), D_TWO, 0},
	{"min of +inf, -inf",                   TAVRO_MIN,     2,     2,     list(F_INF, F_NEG_INF), D_NEG_INF, 0},
	{"max of -inf, +inf",                   TAVRO_MAX,     2,     2,     list(F_NEG_INF, F_INF), D_INF, 0},
	{"min of +NaN A, -NaN B ends on B",     TAVRO_MIN,     2,     2,     list(F_NAN_A, F_NAN_B), D_NAN_B, 0},
	{"min ends on a -sNaN, quieted",        TAVRO_MIN,     2,     2,     list(F_ONE, F_NEG_SNAN), D_NEG_SNAN, 0},

	{"stdev of 1..10 is sqrt(825/90)",      TAVRO_STDEV,   10,    10,    ONE_TO_TEN,           0x400838A0BFB49287ull, 0},
	{"stdev of 1, 3 is sqrt(2)",            TAVRO_STDEV,   2,     2,     list(F_ONE, F_THREE), 0x3FF6A09E667F3BCDull, 0},
	{"stdev of 2 x 0.1f is +0",             TAVRO_STDEV,   2,     2,     filled(F_TENTH),      D_PZERO, 0},
	{"stdev of 10 x 0.1f is +0",            TAVRO_STDEV,   10,    10,    filled(F_TENTH),      D_PZERO, 0},
	{"stdev of 50 x 0.1f is +0",            TAVRO_STDEV,   50,    50,    filled(F_TENTH),      D_PZERO, 0},
	{"stdev of 100 x 0.1f cancels below 0", TAVRO_STDEV,   100,   100,   filled(F_TENTH),      DOMAIN, 1},
	{"stdev of 1000 x 0.1f stays positive", TAVRO_STDEV,   1000,  1000,  filled(F_TENTH),      0x3E39EB186562D1E0ull, 0}, /* about 6e-9 */
	{"stdev of 5000 x 0.1f cancels below 0", TAVRO_STDEV,  5000,  5000,  filled(F_TENTH),      DOMAIN, 1},
	{"stdev over the limit: 5001 x 0.1f",   TAVRO_STDEV,   5001,  5001,  filled(F_TENTH),      OVERLIMIT, 0},
	{"stdev of count 1 is 0/0",             TAVRO_STDEV,   1,     1,     list(F_SEVEN),        DOMAIN, 1},
	{"stdev of count 0 is 0/0",             TAVRO_STDEV,   0,     0,     filled(F_ONE),        DOMAIN, 1},
	{"stdev of count -1 is -0.0",           TAVRO_STDEV,   -1,    0,     filled(F_ONE),        D_NZERO, 0},
	{"stdev of count -46341 wraps to +0.0", TAVRO_STDEV,   -46341, 0,    filled(F_ONE),        D_PZERO, 0},
	{"stdev of the lowest count is +0.0",   TAVRO_STDEV,   INT_MIN, 0,   filled(F_ONE),        D_PZERO, 0},
	{"stdev with +inf: inf - inf",          TAVRO_STDEV,   2,     2,     list(F_ONE, F_INF),   DOMAIN, 1},
	{"stdev with -inf: inf - inf",          TAVRO_STDEV,   2,     2,     list(F_NEG_INF, F_ONE), DOMAIN, 1},
	{"stdev with +NaN passes it through",   TAVRO_STDEV,   2,     2,     list(F_ONE, F_QNAN),  D_QNAN, 0},
	/* A +NaN whose widened bits are DOMAIN's own: passed through, no box. */
	{"stdev passes a +NaN with DOMAIN's bits", TAVRO_STDEV, 2,    2,     list(F_ONE, 0x7FC00100u), DOMAIN, 0},
	{"stdev with -NaN is a domain error",   TAVRO_STDEV,   2,     2,     list(F_ONE, F_NEG_NAN), DOMAIN, 1},
	/* S1 and S2 keep the first NaN that entered them: a +NaN first goes
	   through to the root and out, a -NaN first is a domain error. Four
	   outcomes, so that a loop taken four at a time meets both NaNs. */
	{"stdev of +NaN A, -NaN B passes A",    TAVRO_STDEV,   4,     4,     list(F_ONE, F_NAN_A, F_NAN_B, F_ONE), D_NAN_A, 0},
	{"stdev of -NaN B, +NaN A is a domain error", TAVRO_STDEV, 4, 4,     list(F_ONE, F_NAN_B, F_NAN_A, F_ONE), DOMAIN, 1},
	{"stdev quiets a signalling NaN",       TAVRO_STDEV,   2,     2,     list(F_ONE, F_SNAN),  D_SNAN, 0},
	{"stdev of a -sNaN is a domain error",  TAVRO_STDEV,   2,     2,     list(F_NEG_SNAN, F_ONE), DOMAIN, 1},
	/* S1 = inf + -inf is the default NaN (sign set), S2 = inf + inf + A is
	   A: the numerator keeps n*S2's NaN, so A comes out without a box. */
	{"stdev of +inf, -inf, +NaN A passes A", TAVRO_STDEV,  4,     4,     list(F_INF, F_NEG_INF, F_NAN_A, F_ONE), D_NAN_A, 0},
	/* S1 = inf + -inf is the default NaN, S1*S1 keeps it; inf minus it is
	   it, sign set: a domain error. (Adding its negation would flip the sign.) */
	{"stdev of +inf, -inf is a domain error", TAVRO_STDEV, 2,     2,     list(F_INF, F_NEG_INF), DOMAIN, 1},
};

constexpr size_t case_count = sizeof case_table / sizeof case_table[0];

namespace {

/* A case reads exactly its array, so that reading one element more faults:
   `count` elements, or element 0 alone for MIN and MAX of a count below 1,
   or none at all. Over the limit nothing may be read, whatever the array. */
constexpr bool lays_out_what_it_reads(const table_case &c)
{
	if (c.outcomes.ntail < 0 || c.outcomes.ntail > static_cast<int32_t>(c.outcomes.tail.size()) ||
	    c.outcomes.ntail > c.length)
		return false;
	if (c.count > 5000)
		return true;
	bool reads_first = c.stat == TAVRO_MIN || c.stat == TAVRO_MAX;
	return c.length == (c.count >= 1 ? c.count : reads_first ? 1 : 0);
}

constexpr bool every_case_lays_out_what_it_reads()
{
	for (const table_case &c : case_table)
		if (!lays_out_what_it_reads(c))
			return false;
	return true;
}
static_assert(every_case_lays_out_what_it_reads());

} // namespace

const char *stat_name(stat_kind stat)
{
	static constexpr const char *names[] = {TAVRO32_EXPORTS(TAVRO_EXPORT_SKIP, TAVRO_EXPORT_NAME)};
	return stat >= 0 && static_cast<size_t>(stat) < sizeof names / sizeof names[0] ? names[stat] : "?";
}

void fill_outcomes(const table_case *c, float *out)
{
	int32_t head = c->length - c->outcomes.ntail;
	for (int32_t i = 0; i < c->length; i++) {
		uint32_t bits = i < head ? c->outcomes.fill : c->outcomes.tail[static_cast<size_t>(i - head)];
		std::memcpy(&out[i], &bits, sizeof bits);
	}
}

} // namespace tavro
