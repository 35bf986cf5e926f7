"""Builds the Python module lxgenicam with CMake, for pip (pyproject.toml says the rest).

The extension and every library of the project it loads go side by side into the package, so
that a wheel needs nothing of the project installed (they find each other through $ORIGIN).
Environment: LX_PYTHON_BUILD_DIR names a CMake build folder to take the module from instead of
configuring one (in build-python/cmake); LX_JOBS the number of parallel build jobs."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version() -> str:
    found = re.search(r"project\(LxGenICam64 VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text())
    if not found:
        raise RuntimeError("CMakeLists.txt names no project version")
    return found.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        given = os.environ.get("LX_PYTHON_BUILD_DIR")
        build = Path(given).resolve() if given else ROOT / "build-python" / "cmake"
        jobs = os.environ.get("LX_JOBS") or str(os.cpu_count() or 2)
        if not given:
            self.spawn(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DLX_BUILD_TESTS=OFF", "-DLX_BUILD_PYTHON=ON", "-DLX_PYTHON_WHEEL=ON",
                        f"-DLX_PYTHON_EXECUTABLE={sys.executable}"])
        self.spawn(["cmake", "--build", str(build), "--target", "lxgenicam_wheel", "-j", jobs])
        staging = Path(self.build_temp).resolve() / "staging"
        shutil.rmtree(staging, ignore_errors=True)
        self.spawn(["cmake", "--install", str(build), "--component", "python_wheel", "--prefix", str(staging)])
        package = Path(self.get_ext_fullpath(ext.name)).parent
        package.mkdir(parents=True, exist_ok=True)
        # The files by the names they are loaded by; a link is copied as the file it names.
        for name in (build / "python" / "wheel-files.txt").read_text().split():
            shutil.copyfile(staging / "lxgenicam" / name, package / name)


setup(
    version=project_version(),
    ext_modules=[Extension("lxgenicam._lxgenicam", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
    # setuptools' own folders beside the CMake build, not in the tool's build/.
    options={"build": {"build_base": "build-python"}},
)
