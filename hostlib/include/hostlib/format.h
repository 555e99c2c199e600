/*
 * How the tools write a result: the shortest decimal that reads back to the
 * same double, and the names of the library's two special results.
 */
#ifndef TAVRO_FORMAT_H
#define TAVRO_FORMAT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

// The shortest decimal that reads back to the same double, laid out as
// printf's %.Ng with the least such N ("52.78153610229492", "1e-05", "-0");
// "inf", "-inf", "nan" and "-nan" for the rest. The same on every platform.
std::string shortest_decimal(double value);

// "OVERLIMIT_RESULT", "DOMAIN_NAN", or "" for any other pattern.
std::string_view result_name(std::uint64_t bits);

}  // namespace tavro

#endif
