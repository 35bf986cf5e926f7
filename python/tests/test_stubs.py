"""Type hints: the package's stub agrees with the module, and python3 -m lxgenicam.stubs writes a
stub of one camera that a type checker (mypy, Debian's python3-mypy) reads as that camera."""

from __future__ import annotations

import ast
import inspect
import os
import subprocess
import sys
from pathlib import Path

import pytest

import lxgenicam
from conftest import CAMERA_XML, camera_image

PACKAGE = Path(lxgenicam.__file__).parent


def run_stubs(*args: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-m", "lxgenicam.stubs", *args], capture_output=True, text=True, timeout=60)


def stub_classes(path: Path) -> dict[str, set[str]]:
    """The names each class of a stub declares."""
    classes = {}
    for node in ast.parse(path.read_text()).body:
        if isinstance(node, ast.ClassDef):
            names = set()
            for member in node.body:
                if isinstance(member, (ast.FunctionDef, ast.AsyncFunctionDef)):
                    names.add(member.name)
                elif isinstance(member, ast.AnnAssign) and isinstance(member.target, ast.Name):
                    names.add(member.target.id)
            classes[node.name] = names
    return classes


def test_the_package_stub_declares_what_the_module_has():
    assert (PACKAGE / "py.typed").exists()
    stub = PACKAGE / "__init__.pyi"
    declared = {node.asname or node.name for node in ast.walk(ast.parse(stub.read_text()))
                if isinstance(node, ast.alias)}
    declared |= set(stub_classes(stub))
    declared |= {node.name for node in ast.parse(stub.read_text()).body if isinstance(node, ast.FunctionDef)}
    assert set(lxgenicam.__all__) <= declared
    classes = stub_classes(stub)
    for name in ("Camera", "Feature", "DeviceFile", "Temporary", "Subscription", "DeviceInfo", "Frame", "Stream"):
        runtime = {member for member in dir(getattr(lxgenicam, name)) if not member.startswith("_")}
        assert runtime <= classes[name], f"{name}: {runtime - classes[name]} missing from the stub"
    parameters = inspect.signature(lxgenicam.open).parameters
    assert list(parameters) == ["xml", "memory", "gev", "serial", "gentl", "device", "access"]


def test_a_camera_stub_has_its_features_with_their_types(tmp_path):
    ran = run_stubs("-o", str(tmp_path / "software.pyi"))
    assert ran.returncode == 0, ran.stderr
    assert "software.pyi: " in ran.stderr and "features of software camera" in ran.stderr
    text = (tmp_path / "software.pyi").read_text()
    for line in ("class Camera(lxgenicam.Camera):", "    Width: int", "    ExposureTime: float",
                 "    PixelFormat: str", "    ReverseX: bool", "    DeviceUserID: str", "    FileAccessBuffer: bytes",
                 "    AcquisitionStart: lxgenicam.Feature", "    ImageFormatControl: lxgenicam.Feature"):
        assert line + "\n" in text
    assert '"""Width of the image in pixels (integer; RW; px; 16 to 1920 by 16)"""' in text
    assert "one of Mono8, Mono10, Mono12, Mono16, RGB8" in text
    ast.parse(text)


def test_a_description_stub_with_a_memory_image(tmp_path):
    (tmp_path / "image.bin").write_bytes(camera_image())
    ran = run_stubs("--xml", str(CAMERA_XML), "--memory", str(tmp_path / "image.bin"), "--class", "LabCamera")
    assert ran.returncode == 0, ran.stderr
    assert "class LabCamera(lxgenicam.Camera):" in ran.stdout and "    LUTValueAll: bytes\n" in ran.stdout
    # A feature whose name the camera's own attributes take is left to cam["name"].
    assert "    name:" not in ran.stdout


@pytest.mark.parametrize(
    "args, code, says",
    [
        (["--memory", "image.bin"], 2, "--memory needs --xml"),
        (["--xml", "a.xml", "--gev", "127.0.0.1"], 2, "either --xml or --gev"),
        (["--class", "not a name"], 2, "must be a Python name"),
        (["--xml", "/nonexistent/camera.xml"], 1, "cannot load the description /nonexistent/camera.xml"),
        (["-o", "/nonexistent/folder/camera.pyi"], 1, "/nonexistent/folder/camera.pyi"),
    ],
)
def test_stub_tool_refusals(args, code, says):
    ran = run_stubs(*args)
    assert ran.returncode == code and says in ran.stderr


def test_a_type_checker_reads_the_camera_stub(tmp_path):
    pytest.importorskip("mypy", reason="mypy (Debian package python3-mypy) is not installed")
    assert run_stubs("-o", str(tmp_path / "software_camera.pyi")).returncode == 0
    (tmp_path / "program.py").write_text(
        "from typing import cast\n"
        "import lxgenicam\n"
        "import software_camera\n"
        "cam = cast(software_camera.Camera, lxgenicam.open())\n"
        "width: int = cam.Width\n"
        "exposure: float = cam.ExposureTime\n"
        "cam.AcquisitionStart()\n"
        "text: str = cam.Width\n"
        "reveal_type(cam.PixelFormat)\n")
    environment = dict(os.environ, MYPYPATH=f"{PACKAGE.parent}{os.pathsep}{tmp_path}")
    checked = subprocess.run(
        [sys.executable, "-m", "mypy", "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
         "--follow-imports=silent", str(tmp_path / "program.py")],
        capture_output=True, text=True, timeout=120, env=environment, cwd=tmp_path)
    errors = [line for line in checked.stdout.splitlines() if ": error:" in line]
    # Exactly the one fault: an int put in a str.
    assert len(errors) == 1, checked.stdout
    assert 'program.py:8: error: Incompatible types in assignment (expression has type "int"' in errors[0]
    assert 'program.py:9: note: Revealed type is "builtins.str"' in checked.stdout
