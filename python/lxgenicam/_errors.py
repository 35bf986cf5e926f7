"""The exceptions of lxgenicam: one class per result code of the library, and for the errors of
the node map engine one per kind, each also deriving from the built-in exception that fits, so
that ``except ValueError`` catches a value out of range and ``except PermissionError`` a feature
that cannot be written now."""

from __future__ import annotations

import re

# The library's result codes (LxResultCodes.h, LxGevResultCodes.h).
OK = 0
CANNOT_OPEN_FILE = 6
GENERIC_ERROR = 16
NOT_FOUND = 25
NOT_SUPPORTED = 26
WRITE_INCOMPLETE = 27
STATE_ERROR = 28
GENICAM_XML_ERROR = 0x605
XML_RETRIEVAL_ERROR = 0x904
GENAPI_EXCEPTION = 0x4000
INVALID_PARAMETER = 0x4001
TIMEOUT = 0x4A01
DEVICE_ERROR = 0x4A02
ACCESS_DENIED = 0x4A03
PROTOCOL_ERROR = 0x4A04
NETWORK_ERROR = 0x4A05
CONTROL_LOST = 0x4A06


class Error(Exception):
    """A failure of the library or of a device.

    ``code`` is the library's result code and ``code_name`` its name ("GENAPI_EXCEPTION",
    "TIMEOUT", ...); ``description`` is the library's own text, ``feature`` the feature concerned
    (None when there is none); ``str()`` says what failed and why."""

    code: int = GENERIC_ERROR
    code_name: str = "GENERIC_ERROR"
    description: str = ""
    feature: str | None = None

    def __str__(self) -> str:
        return str(self.args[0]) if self.args else self.description


class CannotOpenFileError(Error, OSError):
    """A file (a register image, a settings file) cannot be opened or read."""

    code, code_name = CANNOT_OPEN_FILE, "CANNOT_OPEN_FILE"


class GenericError(Error):
    """A failure without a more precise code (the device refused a file operation, ...)."""


class SettingsError(GenericError):
    """Settings that could not be saved or put back; ``problems`` lists them, one text each."""

    problems: list[str] = []


class NotFoundError(Error, LookupError):
    """Something named does not exist."""

    code, code_name = NOT_FOUND, "NOT_FOUND"


class FeatureNotFoundError(NotFoundError, AttributeError, KeyError):
    """The camera has no feature of that name: an AttributeError for ``cam.Name``, a KeyError for
    ``cam["Name"]``."""


class NotSupportedError(Error):
    """The device cannot do that (no file access, a kind of device not opened yet)."""

    code, code_name = NOT_SUPPORTED, "NOT_SUPPORTED"


class WriteIncompleteError(Error, OSError):
    """The device took fewer bytes than it was given."""

    code, code_name = WRITE_INCOMPLETE, "WRITE_INCOMPLETE"


class StateError(Error):
    """The operation does not fit the state of the device or object."""

    code, code_name = STATE_ERROR, "STATE_ERROR"


class ClosedError(StateError, PermissionError):
    """The camera was closed: nothing of it can be used any more."""


class XmlError(Error):
    """The camera's description does not load."""

    code, code_name = GENICAM_XML_ERROR, "GENICAM_XML_ERROR"


class XmlRetrievalError(Error):
    """The camera's description cannot be retrieved."""

    code, code_name = XML_RETRIEVAL_ERROR, "XML_RETRIEVAL_ERROR"


class GenApiError(Error):
    """An error of the node map engine; the subclasses tell its kind."""

    code, code_name = GENAPI_EXCEPTION, "GENAPI_EXCEPTION"


class OutOfRangeError(GenApiError, ValueError):
    """A value outside the feature's range or off its increment; the message has both."""


class InvalidArgumentError(GenApiError, ValueError):
    """A value the feature does not take (a symbol that is no entry, ...)."""


class AccessError(GenApiError, PermissionError):
    """A feature that cannot be read or written now; the message says why (read-only, locked by
    a feature, not available because of a feature, the device not open)."""


class GenApiTimeoutError(GenApiError, TimeoutError):
    """The engine waited too long."""


class GenApiRuntimeError(GenApiError, RuntimeError):
    """The device or its port failed the operation (a refused register write, ...)."""


class LogicalError(GenApiError, RuntimeError):
    """The description contradicts itself for this operation."""


class PropertyError(GenApiError):
    """A property of a feature cannot be had."""


class BadAllocError(GenApiError, MemoryError):
    """The engine ran out of memory."""


class DynamicCastError(GenApiError, TypeError):
    """A feature is not of the interface the operation needs."""


class InvalidParameterError(Error, ValueError):
    """An argument the library does not take."""

    code, code_name = INVALID_PARAMETER, "INVALID_PARAMETER"


class WrongTypeError(InvalidParameterError, TypeError):
    """A Python value of the wrong type for the feature (a float for an integer, ...)."""


class DeviceTimeoutError(Error, TimeoutError):
    """The device did not answer in time, after every retry."""

    code, code_name = TIMEOUT, "TIMEOUT"


class DeviceError(Error):
    """The device answered with an error status."""

    code, code_name = DEVICE_ERROR, "DEVICE_ERROR"


class AccessDeniedError(Error, PermissionError):
    """Another application controls the device."""

    code, code_name = ACCESS_DENIED, "ACCESS_DENIED"


class ProtocolError(Error):
    """The device answered, but not as the protocol says."""

    code, code_name = PROTOCOL_ERROR, "PROTOCOL_ERROR"


class NetworkError(Error, ConnectionError):
    """The local network stack refused (no socket, an unknown interface, no route)."""

    code, code_name = NETWORK_ERROR, "NETWORK_ERROR"


class ControlLostError(Error, ConnectionError):
    """The camera's control was lost (it restarted, or heard nothing of us for too long)."""

    code, code_name = CONTROL_LOST, "CONTROL_LOST"


_BY_CODE: dict[int, type[Error]] = {
    cls.code: cls
    for cls in (
        CannotOpenFileError,
        NotFoundError,
        NotSupportedError,
        WriteIncompleteError,
        StateError,
        XmlError,
        XmlRetrievalError,
        GenApiError,
        InvalidParameterError,
        DeviceTimeoutError,
        DeviceError,
        AccessDeniedError,
        ProtocolError,
        NetworkError,
        ControlLostError,
    )
}
_BY_CODE[GENERIC_ERROR] = GenericError

_BY_ENGINE_KIND: dict[str, type[GenApiError]] = {
    "OutOfRange": OutOfRangeError,
    "InvalidArgument": InvalidArgumentError,
    "Access": AccessError,
    "Timeout": GenApiTimeoutError,
    "Runtime": GenApiRuntimeError,
    "LogicalError": LogicalError,
    "Property": PropertyError,
    "BadAlloc": BadAllocError,
    "DynamicCast": DynamicCastError,
}

_BY_FAILURE: dict[str, type[Error]] = {
    "closed": ClosedError,
    "not_found": FeatureNotFoundError,
    "wrong_type": WrongTypeError,
    "out_of_range": OutOfRangeError,
}

# "<message> : OutOfRangeException thrown in node 'Width' ...": the last is the kind the engine
# gave its caller (a description may quote the ones before it).
_ENGINE_KIND = re.compile(r"(\w+)Exception thrown")
_FRAME_START = re.compile(r"^GenApi exception(?: on|,) \S+ \w+(?: .*?)?: ")


def error_class(code: int, description: str = "") -> type[Error]:
    """The class of a failure with that result code and description."""
    if code == GENAPI_EXCEPTION:
        kinds = _ENGINE_KIND.findall(description)
        return _BY_ENGINE_KIND.get(kinds[-1], GenApiError) if kinds else GenApiError
    return _BY_CODE.get(code, Error)


def cause(description: str) -> str:
    """The engine's description without its frame: "GenApi exception on Width SetValue: Value 5000
    must be ... : OutOfRangeException thrown in node 'Width' ..." gives "Value 5000 must be ..."."""
    text = _FRAME_START.sub("", description, count=1)
    head, separator, tail = text.rpartition(" : ")
    return head if separator and _ENGINE_KIND.match(tail) else text


def make(
    code: int, code_name: str, description: str, message: str, feature: str, failure: str, explain: bool
) -> Error:
    """The exception for a failure that the extension reports; explain adds the cause that the
    description gives to the message."""
    cls = _BY_FAILURE.get(failure) or error_class(code, description)
    if explain and description:
        message = f"{message}: {cause(description)}" if message else description
    error = cls(message or description)
    error.code = code
    error.code_name = code_name
    error.description = description
    error.feature = feature or None
    if isinstance(error, AttributeError):
        error.name = feature
    return error


def settings_error(message: str, problems: list[str]) -> SettingsError:
    """The exception for settings that could not be saved or put back."""
    error = SettingsError(message)
    error.description = message
    error.problems = problems
    return error
