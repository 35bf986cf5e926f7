"""Threads: one camera used from several at once stays whole (one lock per device), and the
interpreter lock is let go while a device works, so other threads and cameras go on meanwhile."""

from __future__ import annotations

import http.server
import threading

import pytest

import lxgenicam
from conftest import CAMERA_XML


def run_all(*targets):
    errors = []

    def guarded(target):
        try:
            target()
        except BaseException as error:  # noqa: B902 - every failure of a worker fails the test
            errors.append(error)

    workers = [threading.Thread(target=guarded, args=(target,)) for target in targets]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join(60)
    assert not errors, errors


def test_one_camera_from_several_threads(software):
    widths = [16 * n for n in range(1, 101)]

    def write_widths():
        for width in widths * 10:
            try:
                software.Width = width
            except lxgenicam.OutOfRangeError:
                pass  # the offset of the other thread leaves no room for it now
            assert software.Width in widths

    def write_offsets():
        for offset in range(0, 1600, 16):
            try:
                software.OffsetX = offset
            except lxgenicam.OutOfRangeError:
                pass  # the width of the other thread leaves no room for it now

    def read_everything():
        for _ in range(20):
            for feature in software.features("Guru"):
                if feature.kind not in ("command", "category"):
                    feature.value

    def save_and_restore():
        for _ in range(20):
            with software.temporary() as temporary:
                temporary.ExposureTime = 500.0
            assert software.ExposureTime == 10000.0

    run_all(write_widths, write_offsets, read_everything, save_and_restore)
    assert software.Width + software.OffsetX <= 1920


def test_closing_while_another_thread_reads():
    camera = lxgenicam.open()
    started = threading.Event()
    outcome = []

    def read_until_closed():
        started.set()
        try:
            while True:
                camera.PayloadSize
        except lxgenicam.ClosedError as error:
            outcome.append(error)

    reader = threading.Thread(target=read_until_closed)
    reader.start()
    started.wait()
    camera.close()
    reader.join(10)
    assert not reader.is_alive() and isinstance(outcome[0], lxgenicam.ClosedError)


class HeldDescription(http.server.BaseHTTPRequestHandler):
    """Serves data/Camera.xml once the test lets it: until then the camera's open waits."""

    asked = threading.Event()
    release = threading.Event()

    def do_GET(self):  # noqa: N802 - the name http.server calls
        HeldDescription.asked.set()
        HeldDescription.release.wait(30)
        body = CAMERA_XML.read_bytes()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


@pytest.fixture
def held_server():
    HeldDescription.asked.clear()
    HeldDescription.release.clear()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), HeldDescription)
    serving = threading.Thread(target=server.serve_forever, daemon=True)
    serving.start()
    yield f"http://127.0.0.1:{server.server_address[1]}/Camera.xml"
    HeldDescription.release.set()
    server.shutdown()
    server.server_close()


def test_the_interpreter_goes_on_while_a_device_works(held_server, software):
    # The description comes from a server of this process, which answers only when this thread
    # tells it to: had the open kept the interpreter lock, neither could run, and it would wait
    # out its time-out.
    opened = []
    opener = threading.Thread(target=lambda: opened.append(lxgenicam.open(xml=held_server)))
    opener.start()
    assert HeldDescription.asked.wait(30)
    # Another camera is used meanwhile, from this thread.
    for width in range(16, 1920, 16):
        software.Width = width
    assert opener.is_alive()
    HeldDescription.release.set()
    opener.join(30)
    assert opened and opened[0].kind == "description"
    assert opened[0].PayloadSize == 0
    opened[0].close()
