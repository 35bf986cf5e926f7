"""Settings files (the tool's: each reads the other's), the state stack, and files on the device."""

from __future__ import annotations

import numpy as np
import pytest

import lxgenicam
from conftest import CAMERA_XML, camera_image

CHANGES = {"Width": 1024, "OffsetX": 320, "PixelFormat": "Mono12", "ExposureTime": 1234.5678901234567,
           "TriggerMode": "On"}


def change(camera, values=CHANGES):
    for name, value in values.items():
        setattr(camera, name, value)


def test_save_and_load_round_trip(software, tmp_path):
    change(software)
    software.GainSelector = "Red"
    software.Gain = 6.25
    software.GainSelector = "All"
    assert software.save(tmp_path / "first.txt") == []
    with lxgenicam.open() as fresh:
        fresh.load(tmp_path / "first.txt")
        for name, value in CHANGES.items():
            assert getattr(fresh, name) == value
        fresh.GainSelector = "Red"
        assert fresh.Gain == 6.25
        fresh.GainSelector = "All"
        fresh.save(str(tmp_path / "second.txt"))
    assert (tmp_path / "second.txt").read_bytes() == (tmp_path / "first.txt").read_bytes()


def test_the_tool_reads_the_modules_settings(software, tmp_path, tool):
    change(software)
    software.save(tmp_path / "module.txt")
    ran = tool("run", stdin=f"load {tmp_path / 'module.txt'}\nget Width OffsetX PixelFormat TriggerMode\n"
                            f"save {tmp_path / 'tool.txt'}\n")
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.split("\n")[:4] == ["1024", "320", "Mono12", "On"]
    assert (tmp_path / "tool.txt").read_bytes() == (tmp_path / "module.txt").read_bytes()


def test_the_module_reads_the_tools_settings(software, tmp_path, tool):
    ran = tool("run", stdin=f"set Width=800 PixelFormat=Mono16 ExposureTime=777.125\nsave {tmp_path / 'tool.txt'}\n")
    assert ran.returncode == 0, ran.stderr
    software.load(tmp_path / "tool.txt")
    assert (software.Width, software.PixelFormat, software.ExposureTime) == (800, "Mono16", 777.125)
    software.save(tmp_path / "module.txt")
    assert (tmp_path / "module.txt").read_bytes() == (tmp_path / "tool.txt").read_bytes()


def test_a_description_camera_round_trips_with_the_tool(tmp_path, tool):
    with lxgenicam.open(xml=CAMERA_XML, memory=camera_image()) as camera:
        camera.Width, camera.ExposureTime, camera.ReverseX = 512, 20.5, True
        camera.save(tmp_path / "camera.txt")
    # The tool's memory device starts from zeros: the file alone puts the values in.
    ran = tool("--xml", str(CAMERA_XML), "run", stdin=f"load {tmp_path / 'camera.txt'}\nget Width ReverseX\n")
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.split() == ["512", "1"]


def test_a_load_that_leaves_settings_as_they_were_fails(software, tmp_path):
    (tmp_path / "bad.txt").write_text("Width\t5000\nPixelFormat\tMono8\nNoSuchFeature\t1\n")
    with pytest.raises(lxgenicam.SettingsError) as raised:
        software.load(tmp_path / "bad.txt")
    problems = raised.value.problems
    assert len(problems) == 2
    # Each names its line of the file, as the tool's load does.
    assert problems[0].startswith("line 1: ") and "Width" in problems[0]
    assert problems[1].startswith("line 3: ") and "NoSuchFeature" in problems[1]
    assert "2 settings of" in str(raised.value) and isinstance(raised.value, lxgenicam.GenericError)
    assert software.PixelFormat == "Mono8"


def test_a_save_that_cannot_write_fails(software, tmp_path):
    with pytest.raises(lxgenicam.Error, match="cannot save the settings to"):
        software.save(tmp_path / "no-such-folder" / "settings.txt")


def test_temporary_values_go_back_latest_first(software):
    # Width goes down and OffsetX up: put back in the order they were changed, Width would not fit
    # beside the new offset.
    with software.temporary() as temporary:
        temporary.Width = 320
        temporary.OffsetX = 1600
        temporary["ExposureTime"] = 500.5
        temporary.PixelFormat = "RGB8"
        assert (software.Width, software.OffsetX, software.ExposureTime) == (320, 1600, 500.5)
        assert temporary.Width == 320
    assert (software.Width, software.OffsetX, software.ExposureTime, software.PixelFormat) == (
        640, 0, 10000.0, "Mono8")


def test_temporary_values_go_back_when_the_block_fails(software):
    with pytest.raises(KeyError):
        with software.temporary() as temporary:
            temporary.TriggerMode = "On"
            raise KeyError("measurement failed")
    assert software.TriggerMode == "Off"


def test_a_value_that_cannot_go_back_is_told(software):
    with pytest.raises(lxgenicam.SettingsError, match=r"not put back: Width \(320, was 640\)") as raised:
        with software.temporary() as temporary:
            temporary.Width = 320
            software.OffsetX = 1600  # not through the stack: the old width no longer fits
    assert raised.value.problems == ["Width (320, was 640)"]


def test_temporary_refusals(software):
    temporary = software.temporary()
    with pytest.raises(lxgenicam.OutOfRangeError):
        temporary.Width = 5000
    with pytest.raises(lxgenicam.NotSupportedError, match="not a register"):
        temporary.FileAccessBuffer = bytes(4)
    with pytest.raises(lxgenicam.WrongTypeError):
        temporary.AcquisitionStart = 1
    temporary.Width = 800
    temporary.restore()
    assert software.Width == 640
    with pytest.raises(lxgenicam.StateError, match="put back already"):
        temporary.Width = 800


def test_files_are_listed_read_and_written(software):
    assert software.files() == ["UserData", "ReadMe"]
    readme = software.file("ReadMe")
    assert readme.is_readable and not readme.is_writable
    assert readme.read().startswith(b"This is a file on lxgenicam's built-in software camera.")
    user = software.file("UserData")
    content = bytes(range(256)) * 200  # many transfers of the file access
    user.write(content)
    assert user.read() == content
    with pytest.raises(lxgenicam.WriteIncompleteError, match="the device took 65536 of 70000 bytes"):
        user.write(bytes(70000))  # the file holds 64 KB
    user.write(np.arange(10, dtype=np.uint32))
    assert np.array_equal(np.frombuffer(user.read(), dtype=np.uint32), np.arange(10, dtype=np.uint32))


def test_file_refusals(software):
    with pytest.raises(lxgenicam.NotFoundError, match="no file named Notes .its files: UserData, ReadMe"):
        software.file("Notes")
    with pytest.raises(lxgenicam.Error, match="cannot write the device file ReadMe"):
        software.file("ReadMe").write(b"no")
    with pytest.raises(lxgenicam.WrongTypeError):
        software.file("UserData").write("text")
