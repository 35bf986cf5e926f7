"""A wheel of the module, built offline with pip from the build folder's module, installed into a
fresh virtual environment, imports and opens the software camera with nothing of the project
installed: the libraries it loads are the wheel's own."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import SOURCE_DIR

BUILD_DIR = os.environ.get("LX_PYTHON_BUILD_DIR", "")

pytestmark = [
    pytest.mark.skipif(not BUILD_DIR, reason="LX_PYTHON_BUILD_DIR does not name the CMake build folder"),
    # Programs outside the build do not carry the sanitizer runtime (as the install test).
    pytest.mark.skipif(bool(os.environ.get("LX_SANITIZED")), reason="a wheel of an instrumented build"),
]

PROGRAM = """
import json, lxgenicam
with lxgenicam.open() as cam:
    cam.Width = 800
    values = [cam.Width, cam.PayloadSize]
with open("/proc/self/maps") as maps:
    loaded = sorted({line.split()[-1] for line in maps if "/lib" in line and ("Lx" in line or "GenApi" in line)})
print(json.dumps({"package": lxgenicam.__file__, "values": values, "loaded": loaded}))
"""


def run(*command, **options) -> subprocess.CompletedProcess:
    ran = subprocess.run(command, capture_output=True, text=True, timeout=240, **options)
    assert ran.returncode == 0, f"{command}:\n{ran.stdout}\n{ran.stderr}"
    return ran


def test_an_installed_wheel_opens_the_software_camera(tmp_path):
    # The package's sources in a folder of the test's own: pip and setuptools write beside them.
    source = tmp_path / "source"
    (source / "python").mkdir(parents=True)
    for name in ("setup.py", "pyproject.toml", "CMakeLists.txt"):
        shutil.copy(SOURCE_DIR / name, source / name)
    shutil.copytree(SOURCE_DIR / "python" / "lxgenicam", source / "python" / "lxgenicam",
                    ignore=shutil.ignore_patterns("__pycache__"))
    # No index, no cache, nothing but this machine's.
    offline = {key: value for key, value in os.environ.items() if not key.startswith(("PYTHON", "PIP_"))}
    offline.update(PIP_NO_INDEX="1", PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
                   LX_PYTHON_BUILD_DIR=BUILD_DIR)
    run(sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "-w", str(tmp_path / "dist"),
        str(source), env=offline, cwd=tmp_path)
    (wheel,) = (tmp_path / "dist").glob("lxgenicam-*.whl")

    environment = tmp_path / "venv"
    run(sys.executable, "-m", "venv", "--without-pip", str(environment), env=offline)
    python = environment / "bin" / "python"
    run(sys.executable, "-m", "pip", "--python", str(python), "install", str(wheel), env=offline, cwd=tmp_path)
    ran = run(str(python), "-c", PROGRAM, env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")}, cwd=tmp_path)
    found = json.loads(ran.stdout)
    assert found["package"].startswith(str(environment)) and found["values"] == [800, 800 * 480]
    package = str(Path(found["package"]).parent)
    assert found["loaded"] and all(library.startswith(package + "/") for library in found["loaded"]), found
