"""What the tests of lxgenicam share: the cameras they open, the corpus of real descriptions
(../shared/corpus beside the repository; the tests that need it skip without it) and the tool.

CTest runs them with PYTHONPATH at the module in the build folder, and names the tool
(LXGENICAM_TOOL), the build folder (LX_PYTHON_BUILD_DIR) and whether the build is instrumented
(LX_SANITIZED)."""

from __future__ import annotations

import os
import struct
import subprocess
import sys
from pathlib import Path
from typing import Iterator

import pytest

import lxgenicam

HERE = Path(__file__).resolve().parent
SOURCE_DIR = HERE.parents[1]
CAMERA_XML = HERE / "data" / "Camera.xml"
CORPUS_DIR = Path(os.environ.get("LX_CORPUS_DIR", SOURCE_DIR.parent / "shared" / "corpus"))


def camera_image(width: int = 640, height: int = 480, exposure: float = 10000.0) -> bytes:
    """The register image of data/Camera.xml with its first values."""
    image = bytearray(0x1100)
    struct.pack_into(">II", image, 0x100, width, height)
    struct.pack_into(">d", image, 0x110, exposure)
    return bytes(image)


def corpus_files() -> list[Path]:
    return sorted(CORPUS_DIR.glob("*.xml")) if CORPUS_DIR.is_dir() else []


needs_corpus = pytest.mark.skipif(not corpus_files(), reason=f"no corpus of descriptions at {CORPUS_DIR}")


@pytest.fixture
def software() -> Iterator[lxgenicam.Camera]:
    """The built-in software camera, closed after the test."""
    with lxgenicam.open() as camera:
        yield camera


@pytest.fixture
def described() -> Iterator[lxgenicam.Camera]:
    """data/Camera.xml over a memory device: a feature of every kind."""
    with lxgenicam.open(xml=CAMERA_XML, memory=camera_image()) as camera:
        yield camera


def tool_path() -> str:
    return os.environ.get("LXGENICAM_TOOL", "")


@pytest.fixture
def tool():
    """Runs the command-line tool; skips when CTest did not name it."""
    path = tool_path()
    if not path or not os.access(path, os.X_OK):
        pytest.skip("LXGENICAM_TOOL does not name the built tool")

    def run(*args: str, stdin: str = "") -> subprocess.CompletedProcess:
        return subprocess.run([path, *args], input=stdin, capture_output=True, text=True, timeout=60)

    return run
