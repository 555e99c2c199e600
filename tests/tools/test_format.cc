// Results as tavro-summary writes them: the shortest decimal that reads
// back, laid out as printf's %.Ng with the least such N. The oracle is that
// definition itself: printf over the precisions in turn, each read back.
// It reads back with from_chars, not strtod: mingw-w64's strtod misreads
// some decimals (2.845131199340899e-160 as 0x1ED0000000000000, which is
// 2.8451311993408992e-160), and tavro-summary reads results back the same
// way on every platform.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "hostlib/format.h"
#include "hostlib/hex.h"
#include "tavro32.h"

using namespace tavro;

namespace {

using tavro::hex64;

std::string by_printf(double value)
{
	char text[40];
	for (int precision = 1; precision <= 17; precision++) {
		int length = std::snprintf(text, sizeof text, "%.*g", precision, value);
		double back = 0;
		std::from_chars(text, text + length, back);
		if (std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(value))
			break;
	}
	return text;
}

void expect_as_printf(std::uint64_t bits)
{
	const double value = std::bit_cast<double>(bits);
	EXPECT_EQ(tavro::shortest_decimal(value), by_printf(value)) << hex64(bits);
}

TEST(ShortestDecimal, Examples)
{
	const struct {
		std::uint64_t bits;
		const char *text;
	} examples[] = {
		{0x404A640960000000, "52.78153610229492"}, {0x4016E9409E3C17AD, "5.7277855610063115"},
		{0x8000000000000000, "-0"}, {0x0000000000000000, "0"}, {0x3EE4F8B588E368F1, "1e-05"},
		{0x3F1A36E2EB1C432D, "0.0001"}, {0x4415AF1D78B58C40, "1e+20"}, {0x0000000000000001, "5e-324"},
		{0x1ED0000000000000, "2.8451311993408992e-160"}, {0x1ECFFFFFFFFFFFFF, "2.845131199340899e-160"},
		{0x7FEFFFFFD7B9609A, "1.797693e+308"}, {0x7FEFFFFFFFFFFFFF, "1.7976931348623157e+308"},
		{0x7FF0000000000000, "inf"}, {0xFFF0000000000000, "-inf"}, {0x7FF8002000000000, "nan"},
		{0xFFF8000000000000, "-nan"}, {0x7FF0000000000001, "nan"},
	};
	for (const auto &e : examples)
		EXPECT_EQ(tavro::shortest_decimal(std::bit_cast<double>(e.bits)), e.text) << hex64(e.bits);
}

// Next to a power of two the gap below is half the gap above: where the
// fewest digits that read back are not the nearest ones of that length.
TEST(ShortestDecimal, AsPrintfAtEveryPowerOfTwo)
{
	for (std::uint64_t exponent = 0; exponent < 0x7FF; exponent++) {
		expect_as_printf(exponent << 52);
		expect_as_printf(exponent << 52 | 1);
		if (exponent)
			expect_as_printf((exponent << 52) - 1);
	}
}

TEST(ShortestDecimal, AsPrintfOnRandomPatterns)
{
	std::mt19937_64 random(20261218);
	for (int i = 0; i < 20000; i++) {
		std::uint64_t bits = random();
		if ((bits & 0x7FF0000000000000ull) != 0x7FF0000000000000ull)
			expect_as_printf(bits);
		// and the float-valued doubles AVERAGE, MIN and MAX give
		expect_as_printf(std::bit_cast<std::uint64_t>(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits) & 0x7F7FFFFFu))));
	}
}

TEST(ResultName, TheTwoSpecialResults)
{
	EXPECT_EQ(tavro::result_name(0x7FEFFFFFD7B9609A), "OVERLIMIT_RESULT");
	EXPECT_EQ(tavro::result_name(0x7FF8002000000000), "DOMAIN_NAN");
	EXPECT_EQ(tavro::result_name(0x7FF8000000000000), "");
	EXPECT_EQ(tavro::result_name(0x7FEFFFFFFFFFFFFF), "");
}

} // namespace
