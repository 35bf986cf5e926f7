"""Features by attribute and by key: every kind read and written, the Python types each takes,
what a feature object tells, listing and the category tree, commands, change callbacks and
buffers shared with numpy."""

from __future__ import annotations

import rlcompleter
import sys
import threading

import numpy as np
import pytest

import lxgenicam
from conftest import CAMERA_XML, camera_image

# name, kind, first value, another value: one feature of each kind of data/Camera.xml.
KINDS = [
    ("Width", "integer", 640, 320),
    ("ExposureTime", "float", 10000.0, 123.25),
    ("PixelFormat", "enumeration", "Mono8", "Mono16"),
    ("ReverseX", "boolean", False, True),
    ("DeviceUserID", "string", "", "lab camera"),
    ("LUTValueAll", "register", bytes(256), bytes(range(256))),
]


@pytest.mark.parametrize("name, kind, first, other", KINDS)
def test_every_kind_reads_and_writes(described, name, kind, first, other):
    feature = described[name]
    assert feature.kind == kind
    assert getattr(described, name) == first and type(getattr(described, name)) is type(first)
    setattr(described, name, other)
    assert getattr(described, name) == other and type(getattr(described, name)) is type(other)
    # The value reached the device: read back after everything kept was dropped.
    described.invalidate()
    assert feature.value == other
    feature.value = first
    assert getattr(described, name) == first


# The software camera's features of each kind, with a value it takes.
SOFTWARE_KINDS = [
    ("Width", 800, "PayloadSize", 800 * 480),
    ("ExposureTime", 2500.5, None, None),
    ("PixelFormat", "Mono16", "PayloadSize", 640 * 480 * 2),
    ("ReverseY", True, None, None),
    ("DeviceUserID", "bench 3", None, None),
    ("FileAccessBuffer", bytes(range(8)) * 4, None, None),
]


@pytest.mark.parametrize("name, value, follower, follows", SOFTWARE_KINDS)
def test_software_camera_kinds(software, name, value, follower, follows):
    setattr(software, name, value)
    read = getattr(software, name)
    assert read[: len(value)] == value if isinstance(value, bytes) else read == value
    if follower:
        assert getattr(software, follower) == follows


# Values of other Python types that mean the same to the feature.
ACCEPTED = [
    ("Width", np.int64(320), 320),
    ("ExposureTime", 500, 500.0),
    ("ExposureTime", np.float32(250.5), 250.5),
    ("PixelFormat", 1, "Mono16"),
    ("ReverseX", 1, True),
    ("ReverseX", np.bool_(True), True),
    ("LUTValueAll", bytearray(range(256)), bytes(range(256))),
    ("LUTValueAll", memoryview(bytes(range(255, -1, -1))), bytes(range(255, -1, -1))),
    ("LUTValueAll", np.arange(128, dtype=">u2"), np.arange(128, dtype=">u2").tobytes()),
]


@pytest.mark.parametrize("name, given, expected", ACCEPTED)
def test_values_of_other_types(described, name, given, expected):
    setattr(described, name, given)
    assert getattr(described, name) == expected


# Values no feature of the kind takes: WrongTypeError, a TypeError that names the feature and
# what it takes.
WRONG_TYPES = [
    ("Width", 640.5, "an int"),
    ("Width", "640", "an int"),
    ("Width", None, "an int"),
    ("ExposureTime", "fast", "a float"),
    ("PixelFormat", 1.0, "a str"),
    ("PixelFormat", True, "a str"),
    ("ReverseX", "yes", "a bool"),
    ("ReverseX", 0.5, "a bool"),
    ("DeviceUserID", b"lab", "a str"),
    ("LUTValueAll", "text", "bytes"),
    ("LUTValueAll", np.arange(256, dtype=np.uint8)[::2], "a contiguous buffer"),
    ("AcquisitionStart", 1, "it has no value"),
    ("ImageFormatControl", "x", "it has no value"),
]


@pytest.mark.parametrize("name, given, says", WRONG_TYPES)
def test_wrong_python_types_are_refused(described, name, given, says):
    before = described[name].info().get("value")
    with pytest.raises(lxgenicam.WrongTypeError) as raised:
        setattr(described, name, given)
    assert isinstance(raised.value, TypeError)
    assert name in str(raised.value) and says in str(raised.value)
    assert described[name].info().get("value") == before


def test_feature_object_tells_what_the_library_says(described):
    width = described["Width"]
    assert (width.name, width.access, width.min, width.max, width.inc, width.unit) == (
        "Width", "RW", 16, 1920, 16, "px")
    assert width.tooltip == "Width of the image in pixels" and width.display_name == "Width"
    assert width.visibility == "Beginner" and width.category == "Root\\ImageFormatControl"
    assert width.is_readable and width.is_writable and width.not_writable_because == ""
    assert width.entries is None and width.features is None
    exposure = described["ExposureTime"]
    assert (exposure.min, exposure.max, exposure.inc, exposure.unit) == (10.0, 1e6, None, "us")
    assert exposure.representation == "Linear"
    pixel_format = described["PixelFormat"]
    assert pixel_format.entries == ["Mono8", "Mono16"] and pixel_format.min is None
    payload = described["PayloadSize"]
    assert payload.access == "RO" and not payload.is_writable and payload.not_writable_because == "read-only"
    assert described["LUTValueAll"].info()["length"] == 256
    assert repr(width).startswith("<Feature Width: integer RW value=640 min=16 max=1920 inc=16 unit='px'")


def test_limits_follow_other_features(software):
    assert software["Width"].max == 1920
    software.OffsetX = 320
    assert software["Width"].max == 1600
    assert "locked by TLParamsLocked" not in repr(software["Width"])
    software.TLParamsLocked = 1
    assert software["Width"].not_writable_because == "locked by TLParamsLocked"
    assert "(locked by TLParamsLocked)" in repr(software["Width"])


def test_commands_are_callable(described, software):
    start = described.AcquisitionStart
    assert isinstance(start, lxgenicam.Feature) and start.kind == "command"
    assert start() is None
    described["AcquisitionStart"].execute()
    # The description's register keeps the command's value: not done, as the engine tells it.
    assert not start.is_done()
    software.AcquisitionStart()
    assert software["AcquisitionStart"].is_done()
    with pytest.raises(lxgenicam.GenApiRuntimeError, match="Width cannot change while the camera acquires"):
        software.Width = 320
    software.AcquisitionStop()
    software.Width = 320
    with pytest.raises(lxgenicam.WrongTypeError, match="Width is an integer feature, not a command"):
        described["Width"]()
    with pytest.raises(lxgenicam.WrongTypeError, match="AcquisitionStart is a command: it has no value"):
        described["AcquisitionStart"].value


def test_categories(described):
    category = described.ImageFormatControl
    assert category.kind == "category" and category.access == "RO"
    assert [member.name for member in category.features] == [
        "Width", "Height", "PixelFormat", "ReverseX", "PayloadSize", "LUTControl"]
    with pytest.raises(lxgenicam.WrongTypeError, match="is a category"):
        category.value


def test_names_the_camera_takes_stay_its_own(described):
    # A feature named like one of the camera's attributes is reached by key only.
    assert described.name.startswith("description ") and described["name"].value == 7
    with pytest.raises(AttributeError):
        described.name = "x"


def test_dir_and_completion_list_the_features(software):
    names = dir(software)
    assert {"Width", "ExposureTime", "AcquisitionStart", "ImageFormatControl", "save", "close"} <= set(names)
    completer = rlcompleter.Completer({"cam": software})
    completions = {completer.complete("cam.Exposu", state) for state in range(3)}
    assert "cam.ExposureTime" in completions
    assert "Width" in software and "Widht" not in software and 5 not in software


@pytest.mark.parametrize(
    "visibility, category, expected",
    [
        ("Beginner", None, {"Width", "ExposureTime", "PixelFormat", "DeviceUserID"}),
        ("Expert", "LUTControl", {"LUTValueAll"}),
        ("Expert", "Root\\ImageFormatControl", {"Width", "LUTValueAll", "PayloadSize"}),
        ("invisible", None, {"TLParamsLocked", "DeviceAccessKey", "SensorWidth"}),
    ],
)
def test_features_by_visibility_and_category(described, visibility, category, expected):
    names = [feature.name for feature in described.features(visibility, category)]
    assert expected <= set(names) and len(names) == len(set(names))
    assert all(described[name].kind != "category" for name in names)
    hidden = {"Beginner": {"LUTValueAll", "SensorWidth", "TLParamsLocked", "DeviceAccessKey"}}.get(visibility, set())
    assert not hidden & set(names)
    if category == "LUTControl":
        assert names == ["LUTValueAll"]


def test_features_refuse_unknown_levels_and_categories(described):
    with pytest.raises(lxgenicam.InvalidParameterError, match="unknown visibility 'Novice'"):
        described.features("Novice")
    with pytest.raises(lxgenicam.NotFoundError, match="no category named Optics"):
        described.features(category="Optics")


def test_tree_nests_categories_with_paths(described):
    root = described.tree("Expert")
    assert root.path == "Root" and [c.name for c in root.categories] == [
        "ImageFormatControl", "AcquisitionControl", "DeviceControl"]
    image = root["ImageFormatControl"]
    lut = image["LUTControl"]
    assert lut.path == "Root\\ImageFormatControl\\LUTControl" and [f.name for f in lut.features] == ["LUTValueAll"]
    assert [f.name for f in image.features][:2] == ["Width", "Height"]
    walked = {(category.path, feature.name) for category, feature in root.walk()}
    assert ("Root\\ImageFormatControl\\LUTControl", "LUTValueAll") in walked
    assert "      LUTValueAll  (register)" in str(root)
    # An Expert category is not shown to a beginner.
    assert "LUTControl" not in [c.name for c in described.tree()["ImageFormatControl"].categories]


def test_register_shares_its_bytes_with_numpy(described):
    described.LUTValueAll = np.arange(128, dtype=np.uint16)
    value = described["LUTValueAll"].value
    table = np.frombuffer(value, dtype=np.uint16)
    assert table.base is value  # a view of the bytes read, not a copy
    assert np.array_equal(table, np.arange(128, dtype=np.uint16))


def test_change_callbacks_run_in_the_changing_thread(described):
    calls = []
    subscription = described.on_change(
        "PayloadSize", lambda feature: calls.append((feature.name, feature.value, threading.get_ident())))
    described.Width = 320
    assert calls and calls[-1] == ("PayloadSize", 320 * 480, threading.get_ident())
    calls.clear()
    worker = threading.Thread(target=lambda: setattr(described, "Height", 240))
    worker.start()
    worker.join()
    assert calls and calls[-1][1] == 320 * 240 and calls[-1][2] == worker.ident
    assert subscription.remove() and not subscription.active and not subscription.remove()
    calls.clear()
    described.Width = 640
    assert calls == []


def test_a_value_the_software_camera_computes_tells_its_changes(software):
    sizes = []
    software.on_change("PayloadSize", lambda feature: sizes.append(feature.value))
    software.Width = 320
    software.PixelFormat = "Mono16"
    assert sizes[-1] == 320 * 480 * 2 and 320 * 480 in sizes


def test_a_callback_that_raises_is_reported_and_the_others_run(described, monkeypatch):
    unraisable = []
    monkeypatch.setattr(sys, "unraisablehook", lambda info: unraisable.append((info.exc_type, info.object)))
    calls = []
    described.on_change("Width", lambda feature: 1 / 0)
    described.on_change("Width", lambda feature: calls.append(feature.value))
    described.Width = 320
    assert described.Width == 320 and calls == [320]
    assert unraisable and unraisable[0][0] is ZeroDivisionError


def test_callbacks_may_use_and_close_the_camera(described):
    seen = []

    def close_on_change(feature):
        seen.append((feature.value, described.PayloadSize))
        described.close()

    described.on_change("Width", close_on_change)
    described.Width = 320
    assert seen == [(320, 320 * 480)] and not described.is_open


def test_on_change_refuses_unknown_features_and_non_callables(described):
    with pytest.raises(lxgenicam.FeatureNotFoundError):
        described.on_change("Widht", print)
    with pytest.raises(lxgenicam.WrongTypeError, match="callable"):
        described.on_change("Width", 5)


def test_poll_and_invalidate(software):
    software.poll()
    software.invalidate()
    assert software.Width == 640


@pytest.mark.parametrize("memory", ["bytes", "file"])
def test_description_over_memory_from_bytes_or_file(tmp_path, memory):
    image = camera_image(width=1024)
    if memory == "file":
        (tmp_path / "image.bin").write_bytes(image)
        image = tmp_path / "image.bin"
    with lxgenicam.open(xml=CAMERA_XML, memory=image) as camera:
        assert camera.Width == 1024 and camera.kind == "description"
    with lxgenicam.open(xml=str(CAMERA_XML)) as camera:
        assert camera.Width == 0  # registers read 0 without an image


def test_description_as_retrieved(described):
    assert described.xml() == CAMERA_XML.read_bytes()
