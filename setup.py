"""Builds the Python package megread for pip: the library's sources and the
pybind11 module, into one extension, megread._megread. The package's
metadata is in pyproject.toml; its version is the project's, read from
CMakeLists.txt.

    /usr/bin/python3 -m venv --system-site-packages .venv
    .venv/bin/pip install --no-build-isolation .
"""

import glob
import os
import re
from concurrent.futures import ThreadPoolExecutor

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

# The folders of the library (one static library in the CMake build).
LIBRARY = ["header", "data", "geometry", "support", "signal", "buffers"]


def project_version():
    """The VERSION of project(megreader ...) in CMakeLists.txt."""
    with open("CMakeLists.txt", encoding="utf-8") as f:
        found = re.search(r"project\(\s*megreader\s+VERSION\s+([0-9][0-9.]*)", f.read())
    if not found:
        raise RuntimeError("CMakeLists.txt names no version of the project megreader")
    return found.group(1)


def sources():
    files = []
    for folder in LIBRARY:
        files += sorted(glob.glob(os.path.join(folder, "*.cpp")))
    return files + ["python/megread_module.cpp"]


def pybind11_includes():
    """pybind11's headers: from its Python package when there is one, else
    where Debian's pybind11-dev puts them (/usr/include, searched anyway)."""
    try:
        import pybind11
    except ImportError:
        return []
    return [pybind11.get_include()]


class ParallelBuildExt(build_ext):
    """Compiles the extension's sources side by side, as many at once as
    MEGREAD_BUILD_JOBS says (by default the processors, at most 6)."""

    def build_extension(self, ext):
        compiler = self.compiler
        jobs = int(os.environ.get("MEGREAD_BUILD_JOBS", min(6, os.cpu_count() or 1)))

        def compile(
            sources,
            output_dir=None,
            macros=None,
            include_dirs=None,
            debug=0,
            extra_preargs=None,
            extra_postargs=None,
            depends=None,
        ):
            macros, objects, extra_postargs, pp_opts, build = compiler._setup_compile(
                output_dir, macros, include_dirs, sources, depends, extra_postargs
            )
            cc_args = compiler._get_cc_args(pp_opts, debug, extra_preargs)
            work = [(obj, *build[obj]) for obj in objects if obj in build]
            with ThreadPoolExecutor(max(1, jobs)) as pool:
                for done in [
                    pool.submit(compiler._compile, obj, src, ext, cc_args, extra_postargs, pp_opts)
                    for obj, src, ext in work
                ]:
                    done.result()
            return objects

        compiler.compile = compile
        super().build_extension(ext)


VERSION = project_version()

setup(
    version=VERSION,
    cmdclass={"build_ext": ParallelBuildExt},
    ext_modules=[
        Extension(
            "megread._megread",
            sources(),
            include_dirs=["."] + pybind11_includes(),
            define_macros=[("MEGREADER_VERSION", f'"{VERSION}"')],
            language="c++",
            # -O3 as the CMake build: it vectorises the sample reader's loops.
            extra_compile_args=["-std=c++17", "-O3", "-fvisibility=hidden"],
        )
    ],
    # Beside the CMake build folder (build/), not in it.
    options={"build": {"build_base": "build-pip"}},
)
