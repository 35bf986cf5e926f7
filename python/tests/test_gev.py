"""A GigE Vision camera: Aravis's fake camera (arv-fake-gv-camera-0.8, Debian package aravis-tools)
on 127.0.0.1, started and stopped by its process id. It listens on the one standard port, so a
lock file shared with the C++ tests lets one program at a time have it."""

from __future__ import annotations

import fcntl
import os
import shutil
import signal
import socket
import subprocess
import threading
import time

import pytest

import lxgenicam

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


def test_discovery_of_one_address(fake):
    (device,) = lxgenicam.discover(address="127.0.0.1", timeout=1)
    assert (device.address, device.serial, device.vendor, device.model) == (
        "127.0.0.1", fake.serial, "Aravis", "Fake")
    assert len(device.mac.split(":")) == 6
    with device.open() as camera:
        assert camera.DeviceID == fake.serial


def test_features_of_a_gige_vision_camera(gev, tmp_path):
    assert gev.kind == "gigevision" and gev.name == "GigE Vision device 127.0.0.1"
    gev.Width = 320
    gev.invalidate()  # read from the camera, not from what was kept
    assert gev.Width == 320
    gev.ExposureTimeAbs = 2500.0
    assert gev.ExposureTimeAbs == 2500.0
    assert gev.PixelFormat in gev["PixelFormat"].entries
    with pytest.raises(lxgenicam.OutOfRangeError, match="cannot set Width to 100000"):
        gev.Width = 100000
    gev.save(tmp_path / "gev.txt")
    gev.Width = 512
    gev.load(tmp_path / "gev.txt")
    assert gev.Width == 320
    assert gev.xml().startswith(b"<?xml")


def test_control_is_held_while_open(fake, gev):
    # Another controller is refused; one that only reads is let in, and cannot write.
    with pytest.raises(lxgenicam.AccessDeniedError) as denied:
        lxgenicam.open(gev="127.0.0.1")
    assert isinstance(denied.value, PermissionError) and "127.0.0.1" in str(denied.value)
    with lxgenicam.open(gev="127.0.0.1", access="monitor") as monitor:
        assert monitor.Width == gev.Width
        with pytest.raises(lxgenicam.AccessError, match="the device is open for reading only"):
            monitor.Width = 256
    gev.close()
    with lxgenicam.open(gev="127.0.0.1") as again:  # control was given back
        assert again.is_open


def test_a_silent_camera_times_out_and_the_interpreter_goes_on(fake, gev, software):
    gev.invalidate()
    counted = []

    def count():
        # Runs while the main thread waits for the camera, on another camera.
        while not stop.is_set():
            software.Width = 640
            counted.append(1)

    stop = threading.Event()
    counter = threading.Thread(target=count)
    fake.pause()
    try:
        counter.start()
        with pytest.raises(lxgenicam.DeviceTimeoutError) as raised:
            gev.Width
    finally:
        stop.set()
        fake.resume()
        counter.join()
    assert isinstance(raised.value, TimeoutError) and raised.value.code_name == "TIMEOUT"
    assert str(raised.value).startswith("cannot read Width: ") and "127.0.0.1" in str(raised.value)
    assert len(counted) > 10


def test_lost_control_reaches_callbacks_and_reads(fake):
    camera = lxgenicam.open(gev="127.0.0.1")
    camera.Width  # kept: a loss must drop it
    told = []
    camera.on_change("Width", lambda feature: told.append(threading.get_ident()))
    fake.restart()
    # The camera's heartbeat notices; the change reaches Python's main thread.
    deadline = time.monotonic() + 10
    while not told and time.monotonic() < deadline:
        time.sleep(0.05)
    assert told and told[0] == threading.main_thread().ident
    with pytest.raises(lxgenicam.ControlLostError, match="cannot read Width"):
        camera.Width
    camera.close()
