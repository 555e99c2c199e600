// What the library and every host that checks it agree on, beyond the
// public header: the error box (its text, the format it is composed from,
// its caption and the buffers they fit in) and the named results and
// limit as C++ constants. The library is built from it; the tools check a
// library against it. The tests do not: they expect literals or the model.
#ifndef TAVRO32_CONTRACT_H
#define TAVRO32_CONTRACT_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "tavro32.h"
#include "tavro32_exports.h"

// The export table's rows (tavro32_exports.h) spelled as C++: the name as
// a string, nothing at all, or one more.
#define TAVRO_EXPORT_NAME(name, ordinal, bytes) #name,
#define TAVRO_EXPORT_SKIP(name, ordinal, bytes)
#define TAVRO_EXPORT_ONE(name, ordinal, bytes) +1

namespace tavro {

// The export table as data, in the ordinals' order.
struct export_row {
	const char *name;
	std::uint32_t ordinal;
	std::uint32_t argument_bytes; // what the 32-bit stdcall export pops
	bool statistic;               // a tavro32_stat_fn, else MAXNUMTRIALS's tavro32_count_fn
};
#define TAVRO_EXPORT_COUNT_ROW(name, ordinal, bytes) {#name, ordinal, bytes, false},
#define TAVRO_EXPORT_STAT_ROW(name, ordinal, bytes) {#name, ordinal, bytes, true},
inline constexpr export_row EXPORTS[] = {TAVRO32_EXPORTS(TAVRO_EXPORT_COUNT_ROW, TAVRO_EXPORT_STAT_ROW)};
#undef TAVRO_EXPORT_COUNT_ROW
#undef TAVRO_EXPORT_STAT_ROW
inline constexpr std::size_t EXPORT_COUNT = sizeof EXPORTS / sizeof EXPORTS[0];
inline constexpr std::uint32_t ORDINAL_BASE = EXPORTS[0].ordinal;

// MAXNUMTRIALS first, the statistics after it, ordinals without a gap:
// what the tables indexed from it (hostlib's library_api) rely on.
consteval bool exports_laid_out()
{
	for (std::size_t i = 0; i < EXPORT_COUNT; i++)
		if (EXPORTS[i].ordinal != ORDINAL_BASE + i || EXPORTS[i].statistic != (i != 0))
			return false;
	return true;
}
static_assert(exports_laid_out());

// The trial limit, MAXNUMTRIALS().
inline constexpr std::int32_t TRIAL_LIMIT = TAVRO32_MAXNUMTRIALS;
static_assert(TRIAL_LIMIT == 5000);

// 1.797693e308 rounded to binary64: 0x7FEFFFFFD7B9609A. Not DBL_MAX.
inline constexpr std::uint64_t OVERLIMIT_BITS = TAVRO32_OVERLIMIT_BITS;
inline constexpr double OVERLIMIT_RESULT = std::bit_cast<double>(OVERLIMIT_BITS);
static_assert(OVERLIMIT_RESULT == 1.797693e308);
static_assert(OVERLIMIT_RESULT != std::numeric_limits<double>::max());

// The quiet NaN a domain error is answered with; not the plain
// 0x7FF8000000000000.
inline constexpr std::uint64_t DOMAIN_NAN_BITS = TAVRO32_DOMAIN_NAN_BITS;
inline constexpr double DOMAIN_NAN = std::bit_cast<double>(DOMAIN_NAN_BITS);

// The error box's text is composed from BOX_FORMAT with the function and
// the kind of error, into a buffer of MESSAGE_SIZE (terminator included).
// The one box the library raises says BOX_TEXT.
inline constexpr const char BOX_FORMAT[] = "%s: %s error";
inline constexpr const char BOX_TEXT[] = "sqrt: DOMAIN error";
inline constexpr std::size_t MESSAGE_SIZE = 80;
static_assert(sizeof BOX_TEXT <= MESSAGE_SIZE);

// The caption comes from the executable's path, read into PATH_SIZE
// (terminator included, so at most 79 characters), or is FALLBACK_CAPTION
// when the path cannot be obtained.
inline constexpr std::size_t PATH_SIZE = 80;
inline constexpr const char FALLBACK_CAPTION[] = "tavro32.dll";

// The caption for an executable's path: the text after the last
// backslash, else after the last colon, else the whole path.
constexpr std::string_view caption_rule(std::string_view path) noexcept
{
	auto cut = path.rfind('\\');
	if (cut == std::string_view::npos)
		cut = path.rfind(':');
	if (cut != std::string_view::npos)
		path.remove_prefix(cut + 1);
	return path;
}

static_assert(caption_rule("D:\\Apps\\Host\\RUN.EXE") == "RUN.EXE");
static_assert(caption_rule("D:RUN.EXE") == "RUN.EXE");
static_assert(caption_rule("RUN.EXE") == "RUN.EXE");

} // namespace tavro

// Each row's signature is the one tavro32.h declares, and its bytes what
// that pops on 32-bit Windows: nothing, or three 4-byte pointers.
#define TAVRO_EXPORT_CHECK_COUNT(name, ordinal, bytes) \
	static_assert(std::is_same_v<decltype(&::name), tavro32_count_fn> && (bytes) == 0, #name);
#define TAVRO_EXPORT_CHECK_STAT(name, ordinal, bytes) \
	static_assert(std::is_same_v<decltype(&::name), tavro32_stat_fn> && (bytes) == 3 * 4, #name);
TAVRO32_EXPORTS(TAVRO_EXPORT_CHECK_COUNT, TAVRO_EXPORT_CHECK_STAT)
#undef TAVRO_EXPORT_CHECK_COUNT
#undef TAVRO_EXPORT_CHECK_STAT

#endif
