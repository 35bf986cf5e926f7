"""A GigE Vision camera: Aravis's fake camera on 127.0.0.1 (the fixtures fake and gev of
conftest.py)."""

from __future__ import annotations

import threading
import time

import pytest

import lxgenicam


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
