// Linked as the Linux tools are (tavro_glibc_floor): what the startup code,
// the C++ runtime and the unwinder take from glibc goes through
// tools/glibc_floor.cc. Prints what ran.
#include <cstdio>
#include <stdexcept>
#include <string>

#include <dlfcn.h>

namespace {

bool constructed = false;

// Run by the program's constructors, which the floor's startup passes on.
struct mark_constructed {
	mark_constructed() { constructed = true; }
} mark;

} // namespace

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: glibc_floor_runtime LIBRARY\n");
		return 2;
	}
	std::string caught = "nothing";
	try {
		throw std::runtime_error("thrown");
	} catch (const std::exception &e) {
		caught = e.what();
	}
	int trials = -1;
	if (void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) {
		if (auto max_trials = reinterpret_cast<int (*)()>(dlsym(library, "MAXNUMTRIALS")))
			trials = max_trials();
		dlclose(library);
	} else {
		std::fprintf(stderr, "%s\n", dlerror());
	}
	std::printf("constructed %s, caught %s, MAXNUMTRIALS %d\n", constructed ? "yes" : "no", caught.c_str(), trials);
	return 0;
}
