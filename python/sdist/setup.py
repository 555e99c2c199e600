"""Builds the tavro32 package from its source distribution.

The library (libtavro32.so.1) is compiled from library/ with a C++20
compiler ($CXX, else c++) and the floating-point flags of the project's
CMake build: no fast maths, no contraction into FMA, the caller's rounding
mode honoured, sqrt as one correctly rounded instruction; the extension
(_tavro32.abi3.so) with the C compiler, on the stable ABI of the running
Python up to 3.11 (the first with the buffer protocol in it). Both go into
the package beside __init__.py, as in the wheel.
"""
import os
import platform
import shlex
import sys

import re

HERE = os.path.dirname(os.path.abspath(__file__))


def required_setuptools():
    """The setuptools version pyproject.toml's build-system requires, as a
    tuple of ints, and that requirement as written."""
    with open(os.path.join(HERE, "pyproject.toml"), encoding="utf-8") as f:
        found = re.search(r'"(setuptools\s*>=\s*([0-9.]+))"', f.read())
    return tuple(int(part) for part in found.group(2).split(".")), found.group(1)


def version_of(text):
    return tuple(int(part) for part in re.findall(r"\d+", text)[:3])


# The package's name, version and files are in pyproject.toml's [project]
# and [tool.setuptools] tables, which setuptools reads from 61 on; an older
# one would build and install an empty package called UNKNOWN 0.0.0.
import setuptools  # noqa: E402

WANTED, REQUIREMENT = required_setuptools()
if version_of(setuptools.__version__) < WANTED:
    sys.exit(f"tavro32 cannot be built with setuptools {setuptools.__version__}: pyproject.toml requires "
             f"{REQUIREMENT}, whose metadata this one does not read (it would install an empty package named "
             f"UNKNOWN). Upgrade setuptools in this environment (pip install 'setuptools>={'.'.join(map(str, WANTED))}'), "
             f"or build without --no-build-isolation")

from setuptools import Extension, setup  # noqa: E402
from setuptools.command.build_ext import build_ext  # noqa: E402
from setuptools.dist import Distribution  # noqa: E402


class CheckedDistribution(Distribution):
    """A distribution that stops when pyproject.toml's metadata was not
    read, whatever the reason, rather than build a package named UNKNOWN."""

    def parse_config_files(self, *args, **kwargs):
        super().parse_config_files(*args, **kwargs)
        if self.metadata.name in (None, "", "UNKNOWN") or self.metadata.version in (None, "", "0.0.0"):
            sys.exit(f"tavro32: setuptools {setuptools.__version__} read no project metadata from "
                     f"{os.path.join(HERE, 'pyproject.toml')} (name {self.metadata.name!r}, version "
                     f"{self.metadata.version!r}); it needs {REQUIREMENT} and the file's [project] table")


# The library's sources for Linux, in the order the project's build links
# them: the lines "all:" and "posix:" of library/src/sources.txt.
with open(os.path.join(HERE, "library", "src", "sources.txt"), encoding="utf-8") as f:
    LIBRARY_SOURCES = ["src/" + line.split(": ", 1)[1].strip() for line in f if line.startswith(("all: ", "posix: "))]
LIBRARY_INCLUDES = ["include", "src/exports", "src/stats", "src/mathreport", "contract"]
# The floating-point flags, as cmake/FloatingPoint.cmake and src/CMakeLists.txt give them.
FLOATING_POINT_FLAGS = ["-ffp-contract=off", "-fno-math-errno", "-frounding-math"]
LIBRARY_FLAGS = (["-std=gnu++20", "-O3", "-DNDEBUG", "-fPIC", "-fvisibility=hidden", "-fvisibility-inlines-hidden",
                  "-fno-stack-protector", "-fno-exceptions", "-fno-rtti", "-fno-threadsafe-statics",
                  "-DTAVRO32_BUILDING"] + FLOATING_POINT_FLAGS
                 + (["-falign-loops=64"] if platform.machine() in ("x86_64", "AMD64", "i686") else []))
LIBRARY_LINK = ["-shared", "-Wl,-soname,libtavro32.so.1", "-Wl,--no-undefined", "-Wl,-z,noexecstack",
                "-Wl,--as-needed"]
STABLE_ABI = min(sys.version_info[:2], (3, 11))
UNSAFE = ("-ffast-math", "-Ofast", "-funsafe-math-optimizations", "-fassociative-math")


class BuildLibraryToo(build_ext):
    """build_ext, and first the library beside the extension."""

    def run(self):
        compiler = shlex.split(os.environ.get("CXX", "c++"))
        extra = shlex.split(os.environ.get("CXXFLAGS", ""))
        unsafe = [flag for flag in extra if flag in UNSAFE]
        if unsafe:
            sys.exit(f"CXXFLAGS asks for fast maths ({' '.join(unsafe)}); tavro32's results are bit exact "
                     f"and cannot be built that way")
        library = os.path.join(HERE, "library")
        objects = []
        os.makedirs(self.build_temp, exist_ok=True)
        for source in LIBRARY_SOURCES:
            obj = os.path.join(self.build_temp, source.replace("/", "_") + ".o")
            self.spawn(compiler + extra + LIBRARY_FLAGS + [f"-I{os.path.join(library, i)}" for i in LIBRARY_INCLUDES]
                       + ["-c", os.path.join(library, source), "-o", obj])
            objects.append(obj)
        target = os.path.join(self.build_lib, "tavro32", "libtavro32.so.1")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        self.spawn(compiler + ["-fPIC", "-O3"] + LIBRARY_LINK + ["-o", target] + objects)
        super().run()


setup(
    distclass=CheckedDistribution,
    cmdclass={"build_ext": BuildLibraryToo},
    ext_modules=[Extension(
        "tavro32._tavro32", ["extension/tavro32_module.c"],
        include_dirs=[os.path.join("library", "include")],
        define_macros=[("Py_LIMITED_API", "0x%02X%02X0000" % STABLE_ABI)],
        # (Default visibility: before 3.9 PyMODINIT_FUNC does not export the
        # module's init function by itself.)
        extra_compile_args=["-Werror=implicit-function-declaration"],
        extra_link_args=["-Wl,-z,noexecstack"],
        py_limited_api=True)],
    options={"bdist_wheel": {"py_limited_api": "cp%d%d" % STABLE_ABI}},
)
