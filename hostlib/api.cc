// Loading the library by name, for the tools and the tests. C++: the C
// interface a host sees is include/tavro32.h; this is how a C++ host of
// ours finds the library and resolves its five exports.
#include "hostlib/api.h"
#include "hostlib/utf8_io.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace tavro {

namespace {

// The directory of the running executable, with its separator.
bool find_exe_dir(std::string &dir)
{
#ifdef _WIN32
	std::wstring wide(MAX_PATH, L'\0');
	for (;;) {
		DWORD n = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
		if (n == 0)
			return false;
		if (n < wide.size()) {
			wide.resize(n);
			break;
		}
		wide.resize(wide.size() * 2);
	}
	const std::string path = tavro::narrow(wide);
	std::size_t cut = path.rfind('\\');
#else
	std::string path(256, '\0');
	for (;;) {
		ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
		if (n < 0)
			return false;
		if (static_cast<std::size_t>(n) < path.size()) {
			path.resize(static_cast<std::size_t>(n));
			break;
		}
		path.resize(path.size() * 2);
	}
	std::size_t cut = path.rfind('/');
#endif
	if (cut == std::string::npos)
		return false;
	dir = path.substr(0, cut + 1);
	return true;
}

void *find_export(void *module, const char *name)
{
#ifdef _WIN32
	return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
	return dlsym(module, name);
#endif
}

#ifndef _WIN32
// Why dlopen refused a file that is there, when glibc's words would mislead:
// a folder, or a library for another processor (glibc then says "No such
// file or directory"). Empty when neither.
std::string elf_problem(const std::string &path)
{
	if (tavro::is_folder(path))
		return "it is a folder, not a library";
	std::FILE *f = std::fopen(path.c_str(), "rb");
	if (!f)
		return "";
	unsigned char head[20] = {};
	const std::size_t got = std::fread(head, 1, sizeof head, f);
	std::fclose(f);
	if (got < sizeof head || std::memcmp(head, "\x7F" "ELF", 4) != 0)
		return "";
	const unsigned machine = head[5] == 2 ? head[18] << 8 | head[19] : head[19] << 8 | head[18];
	auto name = [](unsigned m, unsigned elf_class) -> std::string {
		switch (m) {
		case 3: return "i386";
		case 62: return "x86-64";
		case 40: return "32-bit ARM";
		case 183: return "aarch64";
		default: return "machine " + std::to_string(m) + (elf_class == 1 ? " (32-bit)" : " (64-bit)");
		}
	};
#if defined(__x86_64__)
	const unsigned own = 62;
#elif defined(__i386__)
	const unsigned own = 3;
#elif defined(__aarch64__)
	const unsigned own = 183;
#elif defined(__arm__)
	const unsigned own = 40;
#else
	const unsigned own = machine;
#endif
	const unsigned own_class = sizeof(void *) == 8 ? 2 : 1;
	if (machine == own && head[4] == own_class)
		return "";
	return "it is built for " + name(machine, head[4]) + ", and this program for " + name(own, own_class);
}
#endif

} // namespace

std::optional<std::string> exe_dir()
{
	std::string dir;
	if (!find_exe_dir(dir))
		return std::nullopt;
	return dir;
}

std::optional<std::string> default_library()
{
	std::string dir;
	if (!find_exe_dir(dir))
		return std::nullopt;
	std::string beside = dir + TAVRO_LIBRARY_NAME;
#ifndef _WIN32
	// dir/../lib, written without the "..": dir is the executable's real folder.
	const std::size_t parent = dir.rfind('/', dir.size() - 2);
	const std::string lib = dir.substr(0, parent == std::string::npos ? 0 : parent + 1) + "lib/";
	if (access(beside.c_str(), F_OK) == 0)
		return beside;
	std::string installed = lib + TAVRO_LIBRARY_SONAME;
	if (access(installed.c_str(), F_OK) == 0)
		return installed;
#ifdef TAVRO_LIBRARY_MULTIARCH
	// Debian's place: /usr/bin/tavro-summary loads /usr/lib/TRIPLET/libtavro32.so.1.
	std::string packaged = lib + TAVRO_LIBRARY_MULTIARCH "/" TAVRO_LIBRARY_SONAME;
	if (access(packaged.c_str(), F_OK) == 0)
		return packaged;
#endif
#endif
	return beside;
}

result<library_api> open_library(const std::string &path)
{
	library_api api;
#ifdef _WIN32
	api.module = reinterpret_cast<void *>(LoadLibraryW(tavro::widen(path).c_str()));
	if (!api.module)
		return failure{"cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")"};
#else
	api.module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!api.module) {
		const std::string words = dlerror();
		const std::string problem = path.find('/') != std::string::npos ? elf_problem(path) : "";
		return failure{"cannot load " + path + ": " + (problem.empty() ? words : problem)};
	}
#endif
	void *fn[1 + TAVRO_NSTATS];
	for (int i = 0; i < 1 + TAVRO_NSTATS; i++) {
		fn[i] = find_export(api.module, export_names[i]);
		if (!fn[i]) {
			close_library(api);
			return failure{path + " does not export " + export_names[i]};
		}
	}
	// Function pointers from void *, as GetProcAddress and dlsym hand them out.
	std::memcpy(&api.maxnumtrials, &fn[0], sizeof api.maxnumtrials);
	for (int i = 0; i < TAVRO_NSTATS; i++)
		std::memcpy(&api.stat[i], &fn[1 + i], sizeof api.stat[i]);
	return api;
}

void close_library(library_api &api)
{
	if (!api.module)
		return;
#ifdef _WIN32
	FreeLibrary(static_cast<HMODULE>(api.module));
#else
	dlclose(api.module);
#endif
	api.module = nullptr;
}

} // namespace tavro
