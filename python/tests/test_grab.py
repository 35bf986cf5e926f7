"""Images: cam.grab() and cam.stream() on Aravis's fake camera, whose Mono8 pattern is
(x + y + frame id) mod 255; frames as numpy arrays over their buffers, and as files."""

from __future__ import annotations

import os
import signal
import threading
import time

import numpy as np
import pytest
from PIL import Image

import lxgenicam
from conftest import CAMERA_XML, camera_image


def is_pattern(pixels: np.ndarray) -> bool:
    height, width = pixels.shape
    expected = (np.arange(width)[None, :] + np.arange(height)[:, None] + int(pixels[0, 0])) % 255
    return bool(np.array_equal(pixels, expected))


@pytest.fixture
def cam(gev):
    """The fake camera as it starts, whatever a test before changed: 512 x 512 Mono8, running free."""
    gev.TriggerMode, gev.PixelFormat, gev.Width, gev.Height = "Off", "Mono8", 512, 512
    return gev


def wait_for_trigger(camera):
    """The camera waits for a software trigger that never comes: no frame arrives."""
    camera.TriggerMode = "On"
    camera.TriggerSource = "Software"


def test_grab_gives_frames_over_their_buffers(cam):
    frames = cam.grab(3)
    assert [type(frame) for frame in frames] == [lxgenicam.Frame] * 3
    assert [frame.frame_id - frames[0].frame_id for frame in frames] == [0, 1, 2]
    assert frames[0].timestamp < frames[1].timestamp < frames[2].timestamp
    for frame in frames:
        assert (frame.width, frame.height, frame.pixel_format, frame.size) == (512, 512, "Mono8", 512 * 512)
        assert frame.complete and frame.missing == []
        assert repr(frame) == f"<Frame {frame.frame_id}: 512x512 Mono8>"
        pixels = frame.array
        assert pixels.shape == (512, 512) and pixels.dtype == np.uint8
        assert is_pattern(pixels)
    # No copy: every array of a frame is the frame's buffer.
    assert np.shares_memory(frames[0].array, frames[0].array)
    assert not frames[0].array.flags.owndata


def test_an_array_keeps_its_buffer_from_the_pool(cam):
    with cam.stream(buffers=3) as stream:
        kept = next(stream).array  # the frame itself is dropped at once; one is received while another is looked at
        first = int(kept[0, 0])
        # Were the buffer back in the pool, the frames after would be received into it.
        for _, frame in zip(range(6), stream):
            assert int(frame.array[0, 0]) != first
        assert int(kept[0, 0]) == first and is_pattern(kept)


@pytest.mark.parametrize(
    "pixel_format, shape, dtype",
    [("Mono8", (64, 256), np.uint8), ("Mono16", (64, 256), np.dtype("<u2")),
     ("RGB8", (64, 256, 3), np.uint8), ("BayerRG8", (64, 256), np.uint8)])
def test_each_format_as_array_and_file(cam, tmp_path, pixel_format, shape, dtype):
    cam.Width, cam.Height, cam.PixelFormat = 256, 64, pixel_format
    (frame,) = cam.grab()
    assert frame.pixel_format == pixel_format
    pixels = frame.array
    assert pixels.shape == shape and pixels.dtype == dtype
    assert pixels.any()
    # The file another program reads holds the very pixels, as the tool writes them.
    for name in ("frame.png", "frame.ppm" if pixel_format == "RGB8" else "frame.pgm"):
        assert frame.save(tmp_path / name) == str(tmp_path / name)
        with Image.open(tmp_path / name) as image:
            assert np.array_equal(np.asarray(image).astype(pixels.dtype), pixels), name


def test_save_goes_raw_where_the_format_cannot_hold_the_frame(cam, tmp_path):
    cam.PixelFormat = "RGB8"
    (frame,) = cam.grab()
    with pytest.warns(UserWarning, match="a PGM file holds grey images"):
        written = frame.save(tmp_path / "colour.pgm")
    assert written == str(tmp_path / "colour.raw")
    assert (tmp_path / "colour.raw").read_bytes() == frame.array.tobytes()
    assert "pixel format: RGB8" in (tmp_path / "colour.txt").read_text()
    with pytest.raises(lxgenicam.InvalidParameterError, match=r"name a \.pgm, \.ppm, \.png or \.raw file"):
        frame.save(tmp_path / "frame.jpg")
    assert sorted(os.listdir(tmp_path)) == ["colour.raw", "colour.txt"]


def test_a_stream_runs_until_its_with_block_ends(cam):
    with cam.stream() as stream:
        assert stream.is_open
        frames = [frame for _, frame in zip(range(3), stream)]
        counted = stream.statistics()
    assert [frame.frame_id - frames[0].frame_id for frame in frames] == [0, 1, 2]
    assert counted["frames_complete"] >= 3 and counted["packets_received"] > 0 and counted["seconds"] > 0
    assert not stream.is_open
    assert list(stream) == []  # a closed stream ends at once
    stream.close()
    # The acquisition stopped and the image format is free again.
    assert cam.TLParamsLocked == 0
    cam.Width = 256
    assert cam.grab()[0].width == 256


def test_an_exception_in_the_block_stops_the_stream(cam):
    with pytest.raises(ZeroDivisionError):
        with cam.stream() as stream:
            next(stream)
            1 / 0
    assert not stream.is_open
    assert cam.TLParamsLocked == 0
    # A stream dropped without a with block stops as it goes.
    for frame in cam.stream():
        break
    assert cam.grab()[0].complete


def test_no_frame_within_the_time_out(cam):
    wait_for_trigger(cam)
    start = time.monotonic()
    with pytest.raises(lxgenicam.DeviceTimeoutError, match=r"^no frame came within 0\.3 s") as raised:
        cam.grab(timeout=0.3)
    assert isinstance(raised.value, TimeoutError)
    with cam.stream(timeout=0.2) as stream, pytest.raises(TimeoutError):
        next(stream)
    assert time.monotonic() - start < 5


@pytest.mark.parametrize("way", ["grab", "stream"])
def test_ctrl_c_ends_the_wait_and_stops_the_acquisition(cam, way):
    wait_for_trigger(cam)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            if way == "grab":
                cam.grab(timeout=30)
            else:
                with cam.stream(timeout=30) as stream:
                    next(stream)
    finally:
        timer.cancel()
    assert time.monotonic() - start < 5
    if way == "stream":
        assert not stream.is_open
    assert cam.TLParamsLocked == 0
    cam.TriggerMode = "Off"
    assert cam.grab()[0].complete


def test_closing_the_camera_ends_its_stream(fake):
    camera = lxgenicam.open(gev="127.0.0.1")
    wait_for_trigger(camera)
    stream = camera.stream(timeout=30)
    ended = []
    waiting = threading.Thread(target=lambda: ended.append(list(stream)))
    waiting.start()
    time.sleep(0.3)
    start = time.monotonic()
    camera.close()
    waiting.join(10)
    assert ended == [[]] and time.monotonic() - start < 5
    assert not stream.is_open
    stream.close()
    with lxgenicam.open(gev="127.0.0.1") as again:  # control was given back
        assert again.TLParamsLocked == 0


@pytest.mark.parametrize("opener, why", [
    (lambda: lxgenicam.open(), "^cannot acquire images from the software camera: it simulates the features"),
    (lambda: lxgenicam.open(xml=CAMERA_XML, memory=camera_image()),
     "^cannot acquire images from the description .*: a description over memory has registers but no image"),
])
def test_devices_without_a_stream_say_so(opener, why):
    with opener() as camera:
        with pytest.raises(lxgenicam.NotSupportedError, match=why):
            camera.grab()
        with pytest.raises(lxgenicam.NotSupportedError, match=why):
            camera.stream()


@pytest.mark.parametrize("call, error, message", [
    (lambda camera: camera.grab(0), lxgenicam.InvalidParameterError, "n must be from 1 to 100000, not 0"),
    (lambda camera: camera.grab(timeout=-1), lxgenicam.InvalidParameterError, "more than 0 and at most 86400"),
    (lambda camera: camera.grab(timeout="1"), lxgenicam.WrongTypeError, "timeout is a number of seconds, not str"),
    (lambda camera: camera.stream(buffers=1), lxgenicam.InvalidParameterError, "at least 2 buffers, not 1"),
])
def test_wrong_arguments(software, call, error, message):
    with pytest.raises(error, match=message):
        call(software)
