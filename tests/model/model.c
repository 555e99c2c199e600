#include "model.h"

#include <math.h>
#include <string.h>

/* Built with -frounding-math: every operation below is done at run time,
   under the caller's rounding mode, as the library's are. */

#define LIMIT 5000

#define F_SIGN  0x80000000u
#define F_EXP   0x7F800000u
#define F_FRAC  0x007FFFFFu
#define F_QUIET 0x00400000u
#define D_SIGN  0x8000000000000000ull
#define D_EXP   0x7FF0000000000000ull
#define D_FRAC  0x000FFFFFFFFFFFFFull
#define D_QUIET 0x0008000000000000ull

/* The NaN x86 gives for an invalid operation (0/0, inf - inf): sign set,
   quiet, no payload. */
#define F_DEFAULT_NAN (F_SIGN | F_EXP | F_QUIET)
#define D_DEFAULT_NAN (D_SIGN | D_EXP | D_QUIET)

/* A count above the limit is answered with the decimal 1.797693e308. */
static const double OVERLIMIT = 1.797693e308;

/* After a square-root domain error: sign clear, exponent all ones, fraction
   bits 51 and 37 set. */
#define DOMAIN_NAN (D_EXP | (1ull << 51) | (1ull << 37))

struct ctx {
	int meets;
};

static float f_of(uint32_t b) { float f; memcpy(&f, &b, sizeof f); return f; }
static uint32_t f_bits(float f) { uint32_t b; memcpy(&b, &f, sizeof b); return b; }
static double d_of(uint64_t b) { double d; memcpy(&d, &b, sizeof d); return d; }
static uint64_t d_bits(double d) { uint64_t b; memcpy(&b, &d, sizeof b); return b; }

static int f_nan(uint32_t b) { return (b & F_EXP) == F_EXP && (b & F_FRAC) != 0; }
static int d_nan(uint64_t b) { return (b & D_EXP) == D_EXP && (b & D_FRAC) != 0; }

/* x86's NaN rule for a two-operand operation, in the written order: a NaN
   operand comes back quieted, the first one when both are NaNs. Returns 1
   and sets *out when the rule decides the result. */
static int f_nan_rule(struct ctx *c, uint32_t a, uint32_t b, uint32_t *out)
{
	if (f_nan(a) && f_nan(b) && (a | F_QUIET) != (b | F_QUIET))
		c->meets = 1;
	if (f_nan(a)) { *out = a | F_QUIET; return 1; }
	if (f_nan(b)) { *out = b | F_QUIET; return 1; }
	return 0;
}

static int d_nan_rule(struct ctx *c, uint64_t a, uint64_t b, uint64_t *out)
{
	if (d_nan(a) && d_nan(b) && (a | D_QUIET) != (b | D_QUIET))
		c->meets = 1;
	if (d_nan(a)) { *out = a | D_QUIET; return 1; }
	if (d_nan(b)) { *out = b | D_QUIET; return 1; }
	return 0;
}

/* With no NaN operand, one IEEE operation under the current rounding mode;
   a NaN out of it is an invalid operation, answered with the default NaN. */
static uint32_t f_invalid_or(uint32_t r) { return f_nan(r) ? F_DEFAULT_NAN : r; }
static uint64_t d_invalid_or(uint64_t r) { return d_nan(r) ? D_DEFAULT_NAN : r; }

static uint32_t f_add(struct ctx *c, uint32_t a, uint32_t b)
{
	uint32_t r;
	if (f_nan_rule(c, a, b, &r))
		return r;
	return f_invalid_or(f_bits(f_of(a) + f_of(b)));
}

static uint32_t f_div(struct ctx *c, uint32_t a, uint32_t b)
{
	uint32_t r;
	if (f_nan_rule(c, a, b, &r))
		return r;
	return f_invalid_or(f_bits(f_of(a) / f_of(b)));
}

static uint64_t d_add(struct ctx *c, uint64_t a, uint64_t b)
{
	uint64_t r;
	if (d_nan_rule(c, a, b, &r))
		return r;
	return d_invalid_or(d_bits(d_of(a) + d_of(b)));
}

static uint64_t d_sub(struct ctx *c, uint64_t a, uint64_t b)
{
	uint64_t r;
	if (d_nan_rule(c, a, b, &r))
		return r;
	return d_invalid_or(d_bits(d_of(a) - d_of(b)));
}

static uint64_t d_mul(struct ctx *c, uint64_t a, uint64_t b)
{
	uint64_t r;
	if (d_nan_rule(c, a, b, &r))
		return r;
	return d_invalid_or(d_bits(d_of(a) * d_of(b)));
}

static uint64_t d_div(struct ctx *c, uint64_t a, uint64_t b)
{
	uint64_t r;
	if (d_nan_rule(c, a, b, &r))
		return r;
	return d_invalid_or(d_bits(d_of(a) / d_of(b)));
}

/* binary32 to binary64 is exact; a NaN keeps its sign and payload (moved
   to the top of the wider fraction) and comes out quiet. */
static uint64_t widen(uint32_t f)
{
	if (f_nan(f))
		return ((uint64_t)(f & F_SIGN) << 32) | D_EXP | ((uint64_t)((f & F_FRAC) | F_QUIET) << 29);
	return d_bits((double)f_of(f));
}

static uint64_t from_int(int32_t n)
{
	return d_bits((double)n); /* exact for every 32-bit integer */
}

/* (n - 1) * n as a signed 32-bit product: the exact product, wrapped
   modulo 2^32 into the signed range. */
static int32_t wrapped_product(int32_t n)
{
	int64_t exact = ((int64_t)n - 1) * (int64_t)n;
	uint32_t low = (uint32_t)((uint64_t)exact & 0xFFFFFFFFu);
	return low >= 0x80000000u ? (int32_t)((int64_t)low - 0x100000000ll) : (int32_t)low;
}

static struct model_result done(uint64_t bits, int boxes, const struct ctx *c)
{
	struct model_result r = {bits, boxes, c->meets};
	return r;
}

static struct model_result over_limit(void)
{
	struct model_result r = {d_bits(OVERLIMIT), 0, 0};
	return r;
}

struct model_result model_average(const uint32_t *outcomes, int32_t count)
{
	struct ctx c = {0};
	if (count > LIMIT)
		return over_limit();
	uint32_t acc = 0; /* +0.0f */
	for (int32_t i = 0; i < count; i++)
		acc = f_add(&c, outcomes[i], acc);
	uint32_t divisor = f_bits((float)count);
	uint32_t mean = f_div(&c, acc, divisor);
	return done(widen(mean), 0, &c);
}

struct model_result model_min(const uint32_t *outcomes, int32_t count)
{
	struct ctx c = {0};
	if (count > LIMIT)
		return over_limit();
	uint64_t low = widen(outcomes[0]);
	for (int32_t i = 1; i < count; i++) {
		uint64_t x = widen(outcomes[i]);
		/* Replaced when the two do not compare, or when the outcome is
		   strictly smaller; an equal outcome keeps the earlier one. */
		if (d_nan(x) || d_nan(low) || d_of(x) < d_of(low))
			low = x;
	}
	return done(low, 0, &c);
}

struct model_result model_max(const uint32_t *outcomes, int32_t count)
{
	struct ctx c = {0};
	if (count > LIMIT)
		return over_limit();
	uint64_t high = widen(outcomes[0]);
	for (int32_t i = 1; i < count; i++) {
		uint64_t x = widen(outcomes[i]);
		/* Replaced only by an outcome that compares strictly greater. */
		if (!d_nan(x) && !d_nan(high) && d_of(x) > d_of(high))
			high = x;
	}
	return done(high, 0, &c);
}

struct model_result model_stdev(const uint32_t *outcomes, int32_t count)
{
	struct ctx c = {0};
	if (count > LIMIT)
		return over_limit();
	uint64_t s1 = 0, s2 = 0; /* +0.0 */
	for (int32_t i = 0; i < count; i++) {
		uint64_t x = widen(outcomes[i]);
		s1 = d_add(&c, s1, x);
		s2 = d_add(&c, s2, d_mul(&c, x, x));
	}
	uint64_t n = from_int(count);
	uint64_t numerator = d_sub(&c, d_mul(&c, n, s2), d_mul(&c, s1, s1));
	uint64_t variance = d_div(&c, numerator, from_int(wrapped_product(count)));

	/* The guarded square root: zeros of either sign pass, a set sign bit
	   (negative, -inf, a NaN with its sign set) is a domain error. */
	if ((variance & ~D_SIGN) == 0)
		return done(variance, 0, &c);
	if (variance & D_SIGN)
		return done(DOMAIN_NAN, 1, &c);
	if (d_nan(variance))
		return done(variance | D_QUIET, 0, &c);
	return done(d_bits(sqrt(d_of(variance))), 0, &c);
}

struct model_result model_stat(int stat, const uint32_t *outcomes, int32_t count)
{
	switch (stat) {
	case 0: return model_average(outcomes, count);
	case 1: return model_min(outcomes, count);
	case 2: return model_max(outcomes, count);
	default: return model_stdev(outcomes, count);
	}
}
