/*
 * The four statistics, in the ordinals' order (AVERAGE, MIN, MAX, STDEV):
 * what library_api's stat and stat_names (api.h) are indexed by. It needs
 * no other header, so that a test program with no C++ runtime of its own
 * can use it too.
 */
#ifndef TAVRO_STAT_KIND_H
#define TAVRO_STAT_KIND_H

namespace tavro {

enum stat_kind { TAVRO_AVERAGE, TAVRO_MIN, TAVRO_MAX, TAVRO_STDEV };

} // namespace tavro

#endif
