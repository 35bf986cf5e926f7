"""Every failure is an exception of lxgenicam.Error that says why, of the class of its result code
(and of the engine's exception kind), also deriving from the built-in that fits."""

from __future__ import annotations

import pytest

import lxgenicam
from conftest import CAMERA_XML, camera_image


def set_width(value):
    return lambda camera: setattr(camera, "Width", value)


# What is done to data/Camera.xml, the class raised, the built-in it derives from, the code name,
# and what the message says.
FAILURES = [
    (set_width(5000), lxgenicam.OutOfRangeError, ValueError, "GENAPI_EXCEPTION",
     "cannot set Width to 5000: Value 5000 must be smaller than or equal to Max 1920"),
    (set_width(17), lxgenicam.OutOfRangeError, ValueError, "GENAPI_EXCEPTION",
     "cannot set Width to 17: Value 17 must be equal to Min 16 plus a multiple of Inc 16"),
    (set_width(2**64), lxgenicam.OutOfRangeError, ValueError, "INVALID_PARAMETER",
     "does not fit a 64-bit integer"),
    (lambda camera: setattr(camera, "PixelFormat", "Mono12"), lxgenicam.InvalidArgumentError, ValueError,
     "GENAPI_EXCEPTION", "'Mono12' is not an entry"),
    (lambda camera: setattr(camera, "PayloadSize", 5), lxgenicam.AccessError, PermissionError,
     "GENAPI_EXCEPTION", "cannot set PayloadSize to 5: read-only"),
    (lambda camera: (setattr(camera, "TLParamsLocked", 1), setattr(camera, "Width", 320)),
     lxgenicam.AccessError, PermissionError, "GENAPI_EXCEPTION", "cannot set Width to 320: locked by TLParamsLocked"),
    (lambda camera: camera.TriggerSoftware(), lxgenicam.AccessError, PermissionError, "GENAPI_EXCEPTION",
     "cannot execute TriggerSoftware: not available because of TriggerMode"),
    (lambda camera: camera.DeviceAccessKey, lxgenicam.AccessError, PermissionError, "GENAPI_EXCEPTION",
     "cannot read DeviceAccessKey: write-only"),
    (lambda camera: setattr(camera, "DeviceUserID", "x" * 40), lxgenicam.InvalidParameterError, ValueError,
     "INVALID_PARAMETER", "longer than allowed"),
    (lambda camera: setattr(camera, "LUTValueAll", bytes(300)), lxgenicam.OutOfRangeError, ValueError,
     "GENAPI_EXCEPTION", "(300 long): Length 300 does not fit the register's 256 bytes"),
    (set_width(1.5), lxgenicam.WrongTypeError, TypeError, "INVALID_PARAMETER",
     "Width is an integer feature: it takes an int, not float 1.5"),
    (lambda camera: camera.Widht, lxgenicam.FeatureNotFoundError, AttributeError, "NOT_FOUND",
     "the camera has no feature named Widht; did you mean Width?"),
    (lambda camera: setattr(camera, "Widht", 5), lxgenicam.FeatureNotFoundError, AttributeError, "NOT_FOUND",
     "no feature named Widht"),
    (lambda camera: camera["Widht"], lxgenicam.FeatureNotFoundError, KeyError, "NOT_FOUND",
     "no feature named Widht"),
    (lambda camera: camera.files(), lxgenicam.NotSupportedError, lxgenicam.Error, "NOT_SUPPORTED",
     "the camera has no file access"),
    (lambda camera: camera.features("Novice"), lxgenicam.InvalidParameterError, ValueError, "INVALID_PARAMETER",
     "unknown visibility"),
    (lambda camera: (camera.close(), camera.Width), lxgenicam.ClosedError, PermissionError, "STATE_ERROR",
     "is closed"),
    (lambda camera: camera.load("/nonexistent/settings.txt"), lxgenicam.CannotOpenFileError, OSError,
     "CANNOT_OPEN_FILE", "/nonexistent/settings.txt"),
]


@pytest.mark.parametrize("action, cls, builtin, code_name, says", FAILURES)
def test_failures_say_why(described, action, cls, builtin, code_name, says):
    with pytest.raises(cls) as raised:
        action(described)
    error = raised.value
    assert type(error) is cls and isinstance(error, builtin) and isinstance(error, lxgenicam.Error)
    assert error.code_name == code_name and error.code == getattr(lxgenicam._errors, code_name)
    assert says in str(error)


def test_the_library_description_is_kept(described):
    with pytest.raises(lxgenicam.OutOfRangeError) as raised:
        described.Width = 5000
    assert raised.value.feature == "Width"
    assert "OutOfRangeException thrown in node 'Width'" in raised.value.description


def test_the_software_camera_says_what_it_refuses(software):
    software.AcquisitionStart()
    with pytest.raises(lxgenicam.GenApiRuntimeError, match="Width cannot change while the camera acquires") as raised:
        software.Width = 320
    assert isinstance(raised.value, RuntimeError)
    with pytest.raises(lxgenicam.GenApiRuntimeError, match="TriggerMode is Off"):
        software.TriggerSoftware()


# Devices that do not open: the class of the failure, and what the message names.
OPEN_FAILURES = [
    (dict(xml="/nonexistent/camera.xml"), lxgenicam.XmlError, "/nonexistent/camera.xml"),
    (dict(xml=CAMERA_XML, memory="/nonexistent/image.bin"), lxgenicam.CannotOpenFileError,
     "cannot read the memory image /nonexistent/image.bin"),
    (dict(xml=CAMERA_XML, gev="127.0.0.1"), lxgenicam.InvalidParameterError, "give one of"),
    (dict(memory=b"\0" * 16), lxgenicam.InvalidParameterError, "give xml too"),
    (dict(access="exclusive"), lxgenicam.InvalidParameterError, "access is for a GigE Vision camera"),
    (dict(gev=127), lxgenicam.WrongTypeError, "gev is a str, not int"),
    (dict(gev="127.0.0.1", access="all"), lxgenicam.InvalidParameterError, "unknown access 'all'"),
    (dict(gev="not an address"), lxgenicam.Error, "not an address"),
]


@pytest.mark.parametrize("options, cls, says", OPEN_FAILURES)
def test_open_failures_name_the_device(options, cls, says):
    with pytest.raises(cls, match=None) as raised:
        lxgenicam.open(**options)
    assert says in str(raised.value)


def test_an_invalid_description_is_an_xml_error(tmp_path):
    broken = tmp_path / "broken.xml"
    broken.write_text("<RegisterDescription><Integer Name='Width'><pValue>Missing</pValue></Integer>")
    with pytest.raises(lxgenicam.XmlError) as raised:
        lxgenicam.open(xml=broken)
    assert str(broken) in str(raised.value) and raised.value.code_name == "GENICAM_XML_ERROR"


# Discovery's arguments are checked before anything is sent; an interface that cannot broadcast
# is refused by the library (nothing goes out of loopback).
DISCOVERY_FAILURES = [
    (dict(address="127.0.0.1", interface="lo"), lxgenicam.InvalidParameterError, "either address or interface"),
    (dict(timeout=0), lxgenicam.InvalidParameterError, "more than 0"),
    (dict(timeout="1"), lxgenicam.WrongTypeError, "number of seconds"),
    (dict(interface="lo"), lxgenicam.NotSupportedError, "lo"),
    (dict(interface="no-such-interface0"), lxgenicam.NotFoundError, "no-such-interface0"),
]


@pytest.mark.parametrize("options, cls, says", DISCOVERY_FAILURES)
def test_discovery_failures(options, cls, says):
    with pytest.raises(cls) as raised:
        lxgenicam.discover(**options)
    assert says in str(raised.value)


def test_a_closed_camera_refuses_everything_clearly():
    camera = lxgenicam.open(xml=CAMERA_XML, memory=camera_image())
    width = camera["Width"]
    camera.close()
    camera.close()  # closing twice is nothing
    for use in (lambda: camera.Width, lambda: width.value, lambda: setattr(width, "value", 320),
                lambda: camera.save("/tmp/never-written"), lambda: camera.features(), lambda: camera.tree(),
                lambda: camera.on_change("Width", print), lambda: width.min, lambda: camera.xml()):
        with pytest.raises(lxgenicam.ClosedError, match=r"the camera \(description .*Camera.xml\) is closed"):
            use()
    assert "closed" in repr(camera) and "closed camera" in repr(width) and not camera.is_open


def test_features_outlive_their_camera_safely():
    width = lxgenicam.open()["Width"]  # the camera object is gone at once: its device closes
    with pytest.raises(lxgenicam.ClosedError):
        width.value


def engine(kind: str) -> str:
    return f"GenApi exception on Width SetValue: the cause : {kind}Exception thrown in node 'Width'"


# Every result code, and every kind of the engine's errors: the class, the built-in it also is,
# and the code's name.
CLASSES = [
    (6, "", lxgenicam.CannotOpenFileError, OSError, "CANNOT_OPEN_FILE"),
    (16, "", lxgenicam.GenericError, lxgenicam.Error, "GENERIC_ERROR"),
    (25, "", lxgenicam.NotFoundError, LookupError, "NOT_FOUND"),
    (26, "", lxgenicam.NotSupportedError, lxgenicam.Error, "NOT_SUPPORTED"),
    (27, "", lxgenicam.WriteIncompleteError, OSError, "WRITE_INCOMPLETE"),
    (28, "", lxgenicam.StateError, lxgenicam.Error, "STATE_ERROR"),
    (0x605, "", lxgenicam.XmlError, lxgenicam.Error, "GENICAM_XML_ERROR"),
    (0x904, "", lxgenicam.XmlRetrievalError, lxgenicam.Error, "XML_RETRIEVAL_ERROR"),
    (0x4001, "", lxgenicam.InvalidParameterError, ValueError, "INVALID_PARAMETER"),
    (0x4A01, "", lxgenicam.DeviceTimeoutError, TimeoutError, "TIMEOUT"),
    (0x4A02, "", lxgenicam.DeviceError, lxgenicam.Error, "DEVICE_ERROR"),
    (0x4A03, "", lxgenicam.AccessDeniedError, PermissionError, "ACCESS_DENIED"),
    (0x4A04, "", lxgenicam.ProtocolError, lxgenicam.Error, "PROTOCOL_ERROR"),
    (0x4A05, "", lxgenicam.NetworkError, ConnectionError, "NETWORK_ERROR"),
    (0x4A06, "", lxgenicam.ControlLostError, ConnectionError, "CONTROL_LOST"),
    (0x4000, engine("OutOfRange"), lxgenicam.OutOfRangeError, ValueError, "GENAPI_EXCEPTION"),
    (0x4000, engine("InvalidArgument"), lxgenicam.InvalidArgumentError, ValueError, "GENAPI_EXCEPTION"),
    (0x4000, engine("Access"), lxgenicam.AccessError, PermissionError, "GENAPI_EXCEPTION"),
    (0x4000, engine("Timeout"), lxgenicam.GenApiTimeoutError, TimeoutError, "GENAPI_EXCEPTION"),
    (0x4000, engine("Runtime"), lxgenicam.GenApiRuntimeError, RuntimeError, "GENAPI_EXCEPTION"),
    (0x4000, engine("LogicalError"), lxgenicam.LogicalError, RuntimeError, "GENAPI_EXCEPTION"),
    (0x4000, engine("Property"), lxgenicam.PropertyError, lxgenicam.GenApiError, "GENAPI_EXCEPTION"),
    (0x4000, engine("BadAlloc"), lxgenicam.BadAllocError, MemoryError, "GENAPI_EXCEPTION"),
    (0x4000, engine("DynamicCast"), lxgenicam.DynamicCastError, TypeError, "GENAPI_EXCEPTION"),
    (0x4000, engine("Generic"), lxgenicam.GenApiError, lxgenicam.Error, "GENAPI_EXCEPTION"),
    # A description that quotes an earlier failure: the kind given last is the one thrown.
    (0x4000, "a : AccessException thrown in node 'A' : TimeoutException thrown", lxgenicam.GenApiTimeoutError,
     TimeoutError, "GENAPI_EXCEPTION"),
    (0x7777, "", lxgenicam.Error, Exception, "GENERIC_ERROR"),
]


@pytest.mark.parametrize("code, description, cls, builtin, code_name", CLASSES)
def test_a_class_for_every_code_and_kind(code, description, cls, builtin, code_name):
    error = lxgenicam._errors.make(code, code_name, description, "cannot set Width", "Width", "", True)
    assert type(error) is cls and isinstance(error, builtin) and error.code == code
    assert cls.code_name == code_name and cls.__module__ == "lxgenicam"
    assert str(error) == "cannot set Width" if not description else str(error).startswith("cannot set Width: ")
    if description.startswith("GenApi exception on"):
        assert str(error) == "cannot set Width: the cause"  # the engine's frame is left to description
