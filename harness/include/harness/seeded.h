// Seeded inputs: the same numbers from the same seed on every build and
// every platform (splitmix64), for the tools, the tests and the benchmarks.
#ifndef TAVRO_SEEDED_H
#define TAVRO_SEEDED_H

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavro {

class seeded {
public:
	explicit constexpr seeded(std::uint64_t seed) noexcept : state_(seed) {}

	constexpr std::uint64_t next() noexcept
	{
		std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
		z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
		z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
		return z ^ (z >> 31);
	}
	constexpr std::uint32_t bits32() noexcept { return static_cast<std::uint32_t>(next() >> 32); }
	// Uniform in [0, n).
	constexpr std::uint32_t below(std::uint32_t n) noexcept
	{
		return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
	}
	constexpr bool one_in(std::uint32_t n) noexcept { return below(n) == 0; }

	// A binary32 pattern of random sign and fraction, its biased exponent
	// one of the `exponents` from `lowest` on.
	constexpr std::uint32_t pattern(std::uint32_t lowest, std::uint32_t exponents) noexcept
	{
		const std::uint32_t bits = bits32();
		return (bits & 0x80000000u) | (lowest + below(exponents)) << 23 | (bits & 0x007FFFFFu);
	}
	// Uniform in [low, high), on a grid of 2^24 steps.
	constexpr float uniform(float low, float high) noexcept
	{
		return low + (high - low) * static_cast<float>(next() >> 40) * 0x1p-24f;
	}

private:
	std::uint64_t state_;
};

// Outcome patterns whose sums round at almost every step: both signs,
// magnitudes from 2^-17 to 2^13.
inline std::vector<std::uint32_t> rounding_patterns(std::size_t n, std::uint64_t seed)
{
	seeded r(seed);
	std::vector<std::uint32_t> patterns(n);
	for (std::uint32_t &b : patterns)
		b = r.pattern(110, 30);
	return patterns;
}

// The same as floats.
inline std::vector<float> rounding_outcomes(std::size_t n, std::uint64_t seed)
{
	std::vector<float> outcomes;
	outcomes.reserve(n);
	for (std::uint32_t b : rounding_patterns(n, seed))
		outcomes.push_back(std::bit_cast<float>(b));
	return outcomes;
}

constexpr float from_bits(std::uint32_t bits)
{
	return std::bit_cast<float>(bits);
}

inline constexpr std::uint32_t F32_SIGN = 0x80000000u, F32_INF = 0x7F800000u, F32_QUIET = 0x00400000u, F32_FRACTION = 0x007FFFFFu;

// A binary32 of the given sign and biased exponent with a random fraction.
inline float with_exponent(seeded &r, std::uint32_t exponent)
{
	std::uint32_t sign = r.one_in(2) ? F32_SIGN : 0;
	return from_bits(sign | exponent << 23 | ((std::uint32_t)r.next() & F32_FRACTION));
}

// The values where the rules are: signed zeros, subnormals, the ends of the
// range, infinities, and NaNs of both signs, quiet and signalling, with
// payloads.
inline float special(seeded &r)
{
	std::uint32_t sign = r.one_in(2) ? F32_SIGN : 0;
	std::uint32_t payload = (std::uint32_t)r.next() & (F32_FRACTION >> 1);
	switch (r.below(10)) {
	case 0: return from_bits(sign);                                         // +-0
	case 1: return from_bits(sign | 1u);                                    // the least subnormal
	case 2: return from_bits(sign | ((std::uint32_t)r.next() & F32_FRACTION)); // a subnormal
	case 3: return from_bits(sign | 0x00800000u);                           // the least normal
	case 4: return from_bits(sign | 0x7F7FFFFFu);                           // the largest finite
	case 5: return from_bits(sign | F32_INF);                               // +-inf
	case 6: return from_bits(sign | F32_INF | F32_QUIET);                   // the default NaN, of either sign
	case 7: return from_bits(sign | F32_INF | F32_QUIET | payload);         // a quiet NaN with a payload
	case 8: return from_bits(sign | F32_INF | (payload ? payload : 1u));    // a signalling NaN
	default: return with_exponent(r, 1 + r.below(254));                     // any finite
	}
}

// The values of one random input, of one kind drawn at random: ordinary
// magnitudes, outcomes around one scale, many equal values (the one-pass
// variance cancels), special values among ordinary ones or alone, huge
// magnitudes whose sums overflow, tiny ones, small integers, or any bit
// pattern at all.
inline void draw_outcomes(seeded &r, std::vector<float> &v)
{
	std::size_t n = v.size();
	switch (r.below(9)) {
	case 0: // ordinary magnitudes, both signs
		for (float &x : v)
			x = with_exponent(r, 127 - 20 + r.below(41));
		break;
	case 1: // positive outcomes around one scale, as trials give
		for (float &x : v)
			x = from_bits((uint32_t)(127 + 5 + r.below(3)) << 23 | ((std::uint32_t)r.next() & F32_FRACTION));
		break;
	case 2: { // many equal values: the one-pass variance cancels
		float same = r.one_in(2) ? with_exponent(r, 127 - 10 + r.below(20)) : from_bits(0x3DCCCCCDu); // or 0.1f
		for (float &x : v)
			x = same;
		if (n && r.one_in(3))
			v[r.below((std::uint32_t)n)] = with_exponent(r, 127 - 10 + r.below(20));
		break;
	}
	case 3: // ordinary values with a few special ones among them
		for (float &x : v)
			x = r.one_in(50) ? special(r) : with_exponent(r, 127 - 20 + r.below(41));
		break;
	case 4: // nothing but special values
		for (float &x : v)
			x = special(r);
		break;
	case 5: { // huge magnitudes, mostly of one sign: sums overflow
		bool negative = r.one_in(2);
		for (float &x : v) {
			float y = with_exponent(r, 230 + r.below(25));
			x = (r.one_in(8) != negative) ? -std::abs(y) : std::abs(y);
		}
		break;
	}
	case 6: // tiny magnitudes: subnormals and the least normals
		for (float &x : v)
			x = with_exponent(r, r.below(24));
		break;
	case 7: // small integers: ties, and sums that are exact
		for (float &x : v)
			x = (float)((int)r.below(201) - 100);
		break;
	default: // any bit pattern at all
		for (float &x : v)
			x = from_bits((std::uint32_t)r.next());
		break;
	}
}

} // namespace tavro

#endif
