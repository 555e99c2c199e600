// A user's C++ program: consumer.c's calls and lines, written with the C++
// library (streams, vectors, an exception), so that a build which leaves
// libstdc++ and libgcc's unwinder as DLLs of their own needs them beside it.
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tavro32.h"

namespace {

void show(const std::string &what, double result)
{
	std::uint64_t bits;
	std::memcpy(&bits, &result, sizeof bits);
	std::cout << std::left << std::setw(22) << what << " 0x" << std::right << std::hex << std::uppercase
	          << std::setw(16) << std::setfill('0') << bits << std::dec << std::setfill(' ') << '\n';
}

std::vector<float> checked(std::vector<float> outcomes)
{
	if (outcomes.size() > TAVRO32_MAXNUMTRIALS + 1)
		throw std::length_error("more outcomes than the test needs");
	return outcomes;
}

} // namespace

int main()
{
	try {
		const std::vector<float> three = checked({3.0f, 1.0f, 2.0f});
		const std::vector<float> two = checked({-1.5f, 2.5f});
		std::int32_t n = 3;
		double r;

		std::cout << std::left << std::setw(22) << "MAXNUMTRIALS" << ' ' << MAXNUMTRIALS() << '\n';
		AVERAGE(&r, three.data(), &n);
		show("AVERAGE 3 1 2", r);
		MIN(&r, three.data(), &n);
		show("MIN 3 1 2", r);
		MAX(&r, three.data(), &n);
		show("MAX 3 1 2", r);
		STDEV(&r, three.data(), &n);
		show("STDEV 3 1 2", r);

		n = 2;
		STDEV(&r, two.data(), &n);
		show("STDEV -1.5 2.5", r);

		std::vector<float> many = checked(std::vector<float>(TAVRO32_MAXNUMTRIALS + 1, 0.1f));
		n = TAVRO32_MAXNUMTRIALS;
		AVERAGE(&r, many.data(), &n);
		show("AVERAGE 5000 x 0.1f", r);

		n = TAVRO32_MAXNUMTRIALS + 1;
		AVERAGE(&r, many.data(), &n);
		show("AVERAGE over the limit", r);
		STDEV(&r, many.data(), &n);
		show("STDEV over the limit", r);
	} catch (const std::exception &e) {
		std::cerr << "consumer: " << e.what() << '\n';
		return 1;
	}
	return 0;
}
