# SPDX-License-Identifier: MIT
"""Builds the extension mirvox._core and the compiled tools MIRVOX and mirvox-batch through the
project's CMake, for the interpreter that runs this build (so pip's interpreter is the one the
extension is made for). The tools go into the wheel as data files of ``bin``: installing the
wheel puts these very executables on the environment's PATH."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

TOP = Path(__file__).resolve().parent
TOOLS = ["MIRVOX", "mirvox-batch"]


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def run(self):
        super().run()
        # Known only once built: the tools' paths, installed to <environment>/bin.
        tools = Path(self.build_temp).resolve() / "cmake"
        self.distribution.data_files = [("bin", [str(tools / name) for name in TOOLS])]

    def build_extension(self, ext):
        build_dir = Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake",
            "-S",
            str(TOP),
            "-B",
            str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DMIRVOX_STATIC=OFF",
            "-DMIRVOX_TESTS=OFF",
            f"-DMIRVOX_PYTHON={sys.executable}",
        ]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(
            ["cmake", "--build", str(build_dir), "--target", "_core", *TOOLS, "-j", jobs],
            check=True,
        )
        built = sorted((build_dir / "python" / "mirvox").glob("_core*.so"))
        if not built:
            raise RuntimeError(
                f"the extension was not built: is pybind11 found for {sys.executable}?"
            )
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[-1], target)


setup(ext_modules=[CMakeExtension("mirvox._core")], cmdclass={"build_ext": CMakeBuild})
