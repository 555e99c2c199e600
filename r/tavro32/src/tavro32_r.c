/*
 * The .Call routines: each hands an R vector of outcomes to one of the
 * library's exports, as a host does, and returns the double the export
 * left in its result location, untouched.
 *
 * R/tavro32.R has refused everything but a numeric or integer vector
 * without NA; here each value is rounded to single precision once, as a
 * host stores it in a float. A vector longer than the trial limit is
 * passed with its length as the count and no outcome converted: the
 * library answers it from the count alone.
 */
#include <stdint.h>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Utils.h>
#include <R_ext/Visibility.h>

#include "tavro32.h"

static SEXP statistic(SEXP x, tavro32_stat_fn export_fn)
{
	if (TYPEOF(x) != REALSXP && TYPEOF(x) != INTSXP)
		error("x must be a numeric or integer vector");
	const R_xlen_t n = XLENGTH(x);
	double result;
	if (n > TAVRO32_MAXNUMTRIALS) {
		/* Read by the limit check only; no outcome is. */
		const int32_t count = n > INT32_MAX ? INT32_MAX : (int32_t)n;
		const float none = 0.0f;
		export_fn(&result, &none, &count);
		return ScalarReal(result);
	}

	float outcomes[TAVRO32_MAXNUMTRIALS];
	const int32_t count = (int32_t)n;
	if (TYPEOF(x) == REALSXP) {
		const double *values = REAL_RO(x);
		for (int32_t i = 0; i < count; i++)
			outcomes[i] = (float)values[i];
	} else {
		const int *values = INTEGER_RO(x);
		for (int32_t i = 0; i < count; i++)
			outcomes[i] = (float)values[i];
	}
	export_fn(&result, outcomes, &count);
	return ScalarReal(result);
}

static SEXP average(SEXP x) { return statistic(x, AVERAGE); }
static SEXP minimum(SEXP x) { return statistic(x, MIN); }
static SEXP maximum(SEXP x) { return statistic(x, MAX); }

static SEXP stdev(SEXP x)
{
	SEXP result = PROTECT(statistic(x, STDEV));
	/* An interrupt (Ctrl-C) that ended the error box's wait is R's again
	   now that the library has returned: back to R's prompt. */
	R_CheckUserInterrupt();
	UNPROTECT(1);
	return result;
}

static SEXP maxnumtrials(void) { return ScalarInteger(MAXNUMTRIALS()); }

static const R_CallMethodDef routines[] = {
	{"average", (DL_FUNC)&average, 1},
	{"minimum", (DL_FUNC)&minimum, 1},
	{"maximum", (DL_FUNC)&maximum, 1},
	{"stdev", (DL_FUNC)&stdev, 1},
	{"maxnumtrials", (DL_FUNC)&maxnumtrials, 0},
	{NULL, NULL, 0},
};

void attribute_visible R_init_tavro32(DllInfo *dll)
{
	R_registerRoutines(dll, NULL, routines, NULL, NULL);
	R_useDynamicSymbols(dll, FALSE);
	R_forceSymbols(dll, TRUE);
}
