// Bit patterns as the tools and the tests print them: "0x", then upper-case
// hex digits, as many as the pattern's width ("0x7FEFFFFFD7B9609A").
#ifndef TAVRO_HEX_H
#define TAVRO_HEX_H

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tavro {

inline std::string hex32(std::uint32_t bits)
{
	char text[16];
	std::snprintf(text, sizeof text, "0x%08" PRIX32, bits);
	return text;
}

inline std::string hex64(std::uint64_t bits)
{
	char text[24];
	std::snprintf(text, sizeof text, "0x%016" PRIX64, bits);
	return text;
}

} // namespace tavro

#endif
