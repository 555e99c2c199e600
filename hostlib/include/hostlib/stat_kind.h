/*
 * The four statistics, in the ordinals' order (AVERAGE, MIN, MAX, STDEV),
 * made from the export table's rows (tavro32_exports.h): what library_api's
 * stat and stat_names (api.h) are indexed by. It needs no header but those
 * rows, plain C macros, so that a test program with no C++ runtime of its
 * own can use it too.
 */
#ifndef TAVRO_STAT_KIND_H
#define TAVRO_STAT_KIND_H

#include "tavro32_exports.h"

namespace tavro {

#define TAVRO_STAT_KIND_SKIP(name, ordinal, bytes)
#define TAVRO_STAT_KIND(name, ordinal, bytes) TAVRO_##name,
enum stat_kind { TAVRO32_EXPORTS(TAVRO_STAT_KIND_SKIP, TAVRO_STAT_KIND) };
#undef TAVRO_STAT_KIND
#undef TAVRO_STAT_KIND_SKIP

} // namespace tavro

#endif
