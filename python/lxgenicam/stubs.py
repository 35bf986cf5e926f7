"""Writes a type stub of one camera: a subclass of lxgenicam.Camera whose attributes are that
camera's features with their Python types, so that an editor completes ``cam.Exposu...`` and a
type checker knows ``cam.Width`` is an int.

    python3 -m lxgenicam.stubs -o my_camera.pyi                       # the software camera
    python3 -m lxgenicam.stubs --xml camera.zip [--memory image.bin] -o my_camera.pyi
    python3 -m lxgenicam.stubs --gev 192.168.1.20 -o my_camera.pyi

and in a program:

    from typing import TYPE_CHECKING, cast
    import lxgenicam
    if TYPE_CHECKING:
        import my_camera
    cam = cast("my_camera.Camera", lxgenicam.open(gev="192.168.1.20"))
"""

from __future__ import annotations

import argparse
import keyword
import sys
from typing import Optional, TextIO

import lxgenicam
from lxgenicam import _lxgenicam


def _docstring(text: str) -> str:
    """A text as a one-line docstring literal."""
    text = " ".join(text.split()).replace("\\", "\\\\").replace('"""', '\\"\\"\\"')
    return f'"""{text}"""' if not text.endswith('"') else f'"""{text} """'


def _summary(feature: lxgenicam.Feature, info: dict) -> str:
    """What an editor shows of the feature: its tooltip, kind, unit, range and access."""
    parts = [info.get("tooltip") or info.get("display_name") or feature.name]
    details = [info["kind"], info["access"]]
    if info.get("unit"):
        details.append(info["unit"])
    if "min" in info and "max" in info:
        details.append(f"{info['min']} to {info['max']}" + (f" by {info['inc']}" if "inc" in info else ""))
    if info.get("entries"):
        details.append("one of " + ", ".join(info["entries"]))
    return f"{parts[0]} ({'; '.join(str(detail) for detail in details)})"


def _annotation(feature: lxgenicam.Feature) -> str:
    typename = _lxgenicam._feature_type(feature)
    return "lxgenicam.Feature" if typename == "Feature" else typename


def write_stub(camera: lxgenicam.Camera, out: TextIO, class_name: str = "Camera") -> int:
    """Writes the stub of the camera's features; gives how many features it has."""
    names = [name for name in dir(camera) if name in camera and not name.startswith("_")]
    reserved = set(dir(type(camera)))
    lines = [
        f'"""The features of {camera.name}, for type checkers and editors (python3 -m lxgenicam.stubs)."""',
        "",
        "import lxgenicam",
        "",
        f"class {class_name}(lxgenicam.Camera):",
    ]
    count = 0
    for name in sorted(names):
        if not name.isidentifier() or keyword.iskeyword(name) or name in reserved:
            continue  # reachable as cam["..."] only
        feature = camera[name]
        info = feature.info()
        lines.append(f"    {name}: {_annotation(feature)}")
        lines.append(f"    {_docstring(_summary(feature, info))}")
        count += 1
    if count == 0:
        lines.append("    pass")
    out.write("\n".join(lines) + "\n")
    return count


def main(argv: Optional[list[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m lxgenicam.stubs",
        description="Writes a type stub whose attributes are the camera's features. The device options are the "
        "tool's: none for the built-in software camera.",
    )
    parser.add_argument("--xml", metavar="FILE", help="a description (file or URL) over a memory device")
    parser.add_argument("--memory", metavar="FILE", help="the memory device's register image, from address 0")
    parser.add_argument("--gev", metavar="ADDRESS", help="a GigE Vision camera")
    parser.add_argument("--class", dest="class_name", default="Camera", help="the class name (Camera)")
    parser.add_argument("-o", "--output", metavar="FILE", help="the stub to write (.pyi); standard output without")
    options = parser.parse_args(argv)
    if options.memory and not options.xml:
        parser.error("--memory needs --xml")
    if options.xml and options.gev:
        parser.error("give either --xml or --gev")
    if not options.class_name.isidentifier():
        parser.error(f"--class must be a Python name, not {options.class_name!r}")
    try:
        with lxgenicam.open(xml=options.xml, memory=options.memory, gev=options.gev) as camera:
            if options.output:
                with open(options.output, "w", encoding="utf-8") as out:
                    count = write_stub(camera, out, options.class_name)
                print(f"{options.output}: {count} features of {camera.name}", file=sys.stderr)
            else:
                write_stub(camera, sys.stdout, options.class_name)
    except lxgenicam.Error as error:
        print(f"python3 -m lxgenicam.stubs: {error}", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"python3 -m lxgenicam.stubs: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
