"""What the tests of lxgenicam share: the cameras they open (Aravis's fake GigE Vision camera,
arv-fake-gv-camera-0.8 of Debian's aravis-tools, among them), the corpus of real descriptions
(../shared/corpus beside the repository; the tests that need it skip without it) and the tool.

CTest runs them with PYTHONPATH at the module in the build folder, and names the tool
(LXGENICAM_TOOL), the build folder (LX_PYTHON_BUILD_DIR) and whether the build is instrumented
(LX_SANITIZED)."""

from __future__ import annotations

import fcntl
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time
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


# Aravis's fake camera on 127.0.0.1, started and stopped by its process id. It listens on the one
# standard port, so a lock file shared with the C++ tests lets one program at a time have it; a
# CTest test that uses it takes the resource lock arv_fake_gv_camera.
PROGRAM = "arv-fake-gv-camera-0.8"
LOCK_FILE = "/tmp/lxgenicam-fake-gv-camera.lock"


class FakeCamera:
    def __init__(self) -> None:
        self.serial = f"LXPY{os.getpid()}"
        self.process: subprocess.Popen | None = None

    def start(self) -> None:
        self.process = subprocess.Popen(
            [shutil.which(PROGRAM) or PROGRAM, "-i", "127.0.0.1", "-s", self.serial],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(50):
            try:
                found = lxgenicam.discover(address="127.0.0.1", timeout=0.1)
            except lxgenicam.DeviceTimeoutError:
                continue
            if found and found[0].serial == self.serial:
                return
            pytest.skip("another fake camera answers on 127.0.0.1")
        self.stop()
        pytest.fail("the fake camera does not answer")

    def stop(self) -> None:
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(1)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def restart(self) -> None:
        """As a camera switched off and on again: it forgets who controlled it."""
        self.process.kill()
        self.process.wait()
        self.start()

    def pause(self) -> None:
        self.process.send_signal(signal.SIGSTOP)

    def resume(self) -> None:
        self.process.send_signal(signal.SIGCONT)


def port_taken() -> bool:
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        try:
            probe.bind(("127.0.0.1", 3956))
        except OSError:
            return True
    return False


@pytest.fixture(scope="module")
def fake():
    if not shutil.which(PROGRAM):
        pytest.skip(f"{PROGRAM} is not installed (Debian package aravis-tools)")
    with open(LOCK_FILE, "a+") as lock:
        deadline = time.monotonic() + 120
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    pytest.skip("another program kept the fake camera for two minutes")
                time.sleep(0.05)
        if port_taken():
            pytest.skip("something else already listens on 127.0.0.1:3956")
        camera = FakeCamera()
        camera.start()
        try:
            yield camera
        finally:
            camera.stop()


@pytest.fixture
def gev(fake):
    with lxgenicam.open(gev="127.0.0.1") as camera:
        yield camera
