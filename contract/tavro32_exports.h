/*
 * The export table of tavro32, once: names, ordinals and signatures. Every
 * other list of the exports is made from these rows when the library is
 * built, or reads them: the module-definition files (cmake/Exports.cmake),
 * hostlib's table and the statistics' enum (tavro32_contract.h), the symbol
 * checks of the Linux library and its Debian symbols file (the build
 * tree's generated/tavro32_exports.txt) and the release READMEs'
 * declarations (cmake/Release.cmake). The Python package names the
 * statistics it wraps itself, each with what it reads.
 *
 * One row per export, in the order of their ordinals, which run on from
 * the first without a gap; the statistics follow MAXNUMTRIALS:
 *   COUNT(name, ordinal, bytes)   int32_t name(void)             (tavro32_count_fn)
 *   STAT(name, ordinal, bytes)    void name(double *result, const float *outcomes,
 *                                           const int32_t *count) (tavro32_stat_fn)
 * bytes is what the 32-bit stdcall export pops: the @N of its decorated
 * name in the module definition. The library checks each row against the
 * declaration in tavro32.h. Scripts read the rows by their shape: one row
 * to a line, as below. Plain C, for the Python extension too.
 */
#ifndef TAVRO32_EXPORTS_H
#define TAVRO32_EXPORTS_H

#define TAVRO32_EXPORTS(COUNT, STAT) \
	COUNT(MAXNUMTRIALS, 1, 0) \
	STAT(AVERAGE, 2, 12) \
	STAT(MIN, 3, 12) \
	STAT(MAX, 4, 12) \
	STAT(STDEV, 5, 12)

#endif
