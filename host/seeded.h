// Seeded inputs: the same numbers from the same seed on every build and
// every platform (splitmix64), for the tools, the tests and the benchmarks.
#ifndef TAVRO_SEEDED_H
#define TAVRO_SEEDED_H

#include <bit>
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

} // namespace tavro

#endif
