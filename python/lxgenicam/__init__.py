"""GenICam cameras from Python, over the LxGenICam64 library.

>>> import lxgenicam
>>> cam = lxgenicam.open()              # the built-in software camera
>>> cam.Width = 800
>>> cam.PayloadSize
384000

``open(xml=..., memory=...)`` opens a description over a memory device, ``open(gev="ADDRESS")`` a
GigE Vision camera; ``discover()`` lists GigE Vision cameras. Features are attributes
(``cam.Width``) and keys (``cam["Width"]``, the feature object); failures are exceptions of
``lxgenicam.Error`` that say why.
"""

from __future__ import annotations

import atexit
import dataclasses
import os
import weakref
from typing import Any, Optional, Union

from ._errors import (
    AccessDeniedError,
    AccessError,
    BadAllocError,
    CannotOpenFileError,
    ClosedError,
    ControlLostError,
    DeviceError,
    DeviceTimeoutError,
    DynamicCastError,
    Error,
    FeatureNotFoundError,
    GenApiError,
    GenApiRuntimeError,
    GenApiTimeoutError,
    GenericError,
    InvalidArgumentError,
    InvalidParameterError,
    LogicalError,
    NetworkError,
    NotFoundError,
    NotSupportedError,
    OutOfRangeError,
    ProducerError,
    ProducerLoadError,
    PropertyError,
    ProtocolError,
    SettingsError,
    StateError,
    WriteIncompleteError,
    WrongTypeError,
    XmlError,
    XmlRetrievalError,
)
from ._lxgenicam import Camera, DeviceFile, Feature, Frame, Stream, Subscription, Temporary, library_version
from . import _lxgenicam
from ._tree import Category

__version__ = library_version

__all__ = [
    "open",
    "discover",
    "DeviceInfo",
    "Camera",
    "Feature",
    "Category",
    "DeviceFile",
    "Frame",
    "Stream",
    "Subscription",
    "Temporary",
    "Error",
    *[name for name in dir() if name.endswith("Error") and name != "Error"],
]

# The classes are shown as lxgenicam's (lxgenicam.OutOfRangeError), wherever they are defined.
for _name in __all__:
    if isinstance(globals().get(_name), type):
        globals()[_name].__module__ = __name__

PathLike = Union[str, "os.PathLike[str]"]

# Every camera opened and not yet gone: closed when the interpreter ends, so that a GigE Vision
# camera gets its control privilege back even from a script that never closed it.
_open_cameras: "weakref.WeakSet[Camera]" = weakref.WeakSet()


@atexit.register
def _close_all() -> None:
    for camera in list(_open_cameras):
        try:
            camera.close()
        except Error:
            pass  # the process ends: nothing is left to tell


def open(
    xml: Optional[PathLike] = None,
    memory: Union[PathLike, bytes, bytearray, memoryview, None] = None,
    gev: Optional[str] = None,
    serial: Optional[str] = None,
    *,
    gentl: Optional[str] = None,
    device: Optional[str] = None,
    access: str = "control",
) -> Camera:
    """Opens a camera, as the tool's device options do.

    - no argument: the built-in software camera;
    - ``xml``: a description (a plain or zipped file, or a URL: ``file:``, ``http://...``,
      ``local:NAME;ADDRESS;LENGTH``) over a memory device whose registers read 0, or what
      ``memory`` holds from address 0 on (a file, or bytes);
    - ``gev``: a GigE Vision camera by its address, with the control privilege while open
      (``access``: "control", "exclusive", or "monitor" to only read);
    - ``serial``: a Camera Link camera on a serial line, "PATH[:BAUD]";
    - ``gentl``: a device of a GenTL producer: the producer a ``.cti`` file's path, or its name
      looked for in the folders of ``GENICAM_GENTL64_PATH``; ``device`` its identifier, serial
      number or user name, the first device without it (``access`` as for ``gev``).

    The camera is a context manager; ``close()`` frees the device.
    """
    given = [
        name
        for name, value in (("xml", xml), ("gev", gev), ("serial", serial), ("gentl", gentl))
        if value is not None
    ]
    if len(given) > 1:
        raise InvalidParameterError(f"give one of xml, gev, serial and gentl, not {' and '.join(given)}")
    if device is not None and gentl is None:
        raise InvalidParameterError("device names a device of a GenTL producer: give gentl too")
    if memory is not None and xml is None:
        raise InvalidParameterError("memory is the register image of a description: give xml too")
    if access != "control" and gev is None and gentl is None:
        raise InvalidParameterError("access is for a GigE Vision camera (gev=...) or a GenTL device (gentl=...)")
    for name, value in (("gev", gev), ("serial", serial), ("gentl", gentl), ("device", device)):
        if value is not None and not isinstance(value, str):
            raise WrongTypeError(f"{name} is a str, not {type(value).__name__}")
    if xml is not None:
        camera = _lxgenicam._open_description(xml, memory)
    elif gev is not None:
        camera = _lxgenicam._open_gev(gev, access)
    elif serial is not None:
        camera = _lxgenicam._open_serial(serial)
    elif gentl is not None:
        camera = _lxgenicam._open_gentl(gentl, device or "", access)
    else:
        camera = _lxgenicam._open_software()
    _open_cameras.add(camera)
    return camera


@dataclasses.dataclass(frozen=True)
class DeviceInfo:
    """A GigE Vision device as it answered a discovery."""

    address: str
    mac: str
    vendor: str
    model: str
    serial: str
    user_name: str
    version: str = ""
    interface: str = ""

    def open(self, *, access: str = "control") -> Camera:
        """Opens the device at its address."""
        return open(gev=self.address, access=access)


def discover(
    address: Optional[str] = None, interface: Optional[str] = None, timeout: float = 1.0
) -> list[DeviceInfo]:
    """Lists the GigE Vision devices that answer within timeout seconds: by a broadcast out of
    every interface, out of one interface ("eth0"), or asking one address only."""
    if address is not None and interface is not None:
        raise InvalidParameterError("give either address or interface")
    for name, value in (("address", address), ("interface", interface)):
        if value is not None and not isinstance(value, str):
            raise WrongTypeError(f"{name} is a str, not {type(value).__name__}")
    if isinstance(timeout, bool) or not isinstance(timeout, (int, float)):
        raise WrongTypeError(f"timeout is a number of seconds, not {type(timeout).__name__}")
    if not 0 < timeout <= 600:
        raise InvalidParameterError(f"the time-out must be more than 0 and at most 600 seconds, not {timeout}")
    found = _lxgenicam._discover(address, interface, max(1, round(timeout * 1000)))
    return [DeviceInfo(**fields) for fields in found]
