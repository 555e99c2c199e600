"""Builds the tavro32 package from its source distribution.

The library (libtavro32.so.1) is compiled from library/ with a C++20
compiler ($CXX, else c++) as the project's CMake build compiles and links
it, by the recipe that build wrote (recipe.json), floating-point flags
included: no fast maths, no contraction into FMA, the caller's rounding
mode honoured, sqrt as one correctly rounded instruction; the extension
(_tavro32.abi3.so) with the C compiler, on the stable ABI of the running
Python up to 3.11 (the first with the buffer protocol in it). Both go into
the package beside __init__.py, as in the wheel.
"""
import json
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


# How the project's CMake build compiles and links the library, which it
# wrote into recipe.json: the sources in link order, the header folders, the
# definitions, the compile options (the floating-point ones among them: no
# contraction into FMA, no fast maths) and the link options.
with open(os.path.join(HERE, "recipe.json"), encoding="utf-8") as f:
    RECIPE = json.load(f)
# The hardening options that are for one processor alone: kept on that one,
# left out on any other (the sdist is built wherever there is no wheel).
MACHINE = {"amd64": "x86_64", "arm64": "aarch64"}.get(platform.machine().lower(), platform.machine().lower())
FOREIGN = [option for machine, options in RECIPE.get("machine_options", {}).items() if machine != MACHINE
           for option in options]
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
        objects = []
        os.makedirs(self.build_temp, exist_ok=True)
        compile_flags = ([option for option in RECIPE["compile_options"] if option not in FOREIGN]
                         + [f"-D{definition}" for definition in RECIPE["definitions"]]
                         + [f"-I{os.path.join(HERE, folder)}" for folder in RECIPE["include_dirs"]])
        for source in RECIPE["sources"]:
            obj = os.path.join(self.build_temp, source.replace("/", "_") + ".o")
            self.spawn(compiler + extra + compile_flags + ["-c", os.path.join(HERE, source), "-o", obj])
            objects.append(obj)
        target = os.path.join(self.build_lib, "tavro32", RECIPE["library"])
        os.makedirs(os.path.dirname(target), exist_ok=True)
        link_flags = [option for option in RECIPE["link_options"] if option not in FOREIGN]
        self.spawn(compiler + link_flags + ["-o", target] + objects)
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
