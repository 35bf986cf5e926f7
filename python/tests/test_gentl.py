"""Devices of GenTL producers through lxgenicam.open(gentl=..., device=...): the project's own
producer over the software camera, found in the build's producers folder, its device chosen by
identifier, serial number or user name, and the failures of each as exceptions."""

from __future__ import annotations

import pytest

import lxgenicam


def test_opens_the_first_device_of_a_producer_by_its_name() -> None:
    with lxgenicam.open(gentl="lxgenicam-soft") as cam:
        assert cam.kind == "gentl"
        assert cam.name == "GenTL device of lxgenicam-soft"
        assert cam.DeviceVendorName == "LxGenICam"
        cam.Width = 320
        assert cam.PayloadSize == 320 * 480


@pytest.mark.parametrize("device", ["SoftwareCamera0", "SW-0001"])
def test_names_the_device_by_identifier_or_serial(device: str) -> None:
    with lxgenicam.open(gentl="lxgenicam-soft.cti", device=device) as cam:
        assert cam.DeviceSerialNumber == "SW-0001"
        assert cam.name == f"GenTL device {device} of lxgenicam-soft.cti"


def test_monitor_access_opens_for_reading_only() -> None:
    with lxgenicam.open(gentl="lxgenicam-soft", access="monitor") as cam:
        assert cam.Width == 640
        with pytest.raises(lxgenicam.Error):
            cam.Width = 320


@pytest.mark.parametrize(
    "arguments, error, text",
    [
        ({"gentl": "lxgenicam-soft", "device": "nothing"}, lxgenicam.NotFoundError,
         "no device of "),
        ({"gentl": "no-such-producer"}, lxgenicam.NotFoundError, "no GenTL producer no-such-producer.cti in "),
        ({"device": "SW-0001"}, lxgenicam.InvalidParameterError, "give gentl too"),
        ({"gentl": "lxgenicam-soft", "gev": "127.0.0.1"}, lxgenicam.InvalidParameterError,
         "give one of xml, gev, serial and gentl"),
        ({"gentl": 3}, lxgenicam.WrongTypeError, "gentl is a str"),
    ],
)
def test_failures_say_why(arguments: dict, error: type, text: str) -> None:
    with pytest.raises(error) as raised:
        lxgenicam.open(**arguments)
    assert text in str(raised.value)


def test_a_producer_that_does_not_load_is_its_own_error(tmp_path) -> None:
    broken = tmp_path / "broken.cti"
    broken.write_text("not a shared library")
    with pytest.raises(lxgenicam.ProducerLoadError) as raised:
        lxgenicam.open(gentl=str(broken))
    assert raised.value.code_name == "LOAD_ERROR"
    assert f"cannot load the producer {broken}" in str(raised.value)


def test_grabs_frames_through_the_producers_data_stream() -> None:
    with lxgenicam.open(gentl="lxgenicam-soft") as cam:
        cam.Width, cam.Height = 64, 48
        frames = cam.grab(2, timeout=5.0)
        assert [frame.array.shape for frame in frames] == [(48, 64)] * 2
        assert all(frame.complete for frame in frames)
        assert frames[1].frame_id > frames[0].frame_id
        with cam.stream() as stream:
            frame = next(iter(stream))
            assert frame.width == 64
