"""The page's live image in headless Chromium, on `lxgenicam serve` of Aravis's fake GigE Vision
camera (arv-fake-gv-camera-0.8) on 127.0.0.1: started and stopped with its buttons, the frame
shown and changing, its statistics beside it. The page's browser and server come from
test_page.py; the camera is started here, under the lock file its other tests share."""

import fcntl
import shutil
import subprocess
import time

import pytest

from test_page import TOOL, Server, browser, wait_for  # noqa: F401 - browser is a fixture
from selenium.webdriver.common.by import By

PROGRAM = "arv-fake-gv-camera-0.8"
LOCK_FILE = "/tmp/lxgenicam-fake-gv-camera.lock"


@pytest.fixture(scope="module")
def fake_camera():
    if not shutil.which(PROGRAM):
        pytest.skip(PROGRAM + " is not installed (Debian package aravis-tools)")
    with open(LOCK_FILE, "a+") as lock:
        deadline = time.monotonic() + 120
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    pytest.skip("another program kept the fake camera for two minutes")
                time.sleep(0.05)
        camera = subprocess.Popen([shutil.which(PROGRAM), "-i", "127.0.0.1"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(50):
                asked = subprocess.run([TOOL, "discover", "--address", "127.0.0.1", "--timeout", "100"],
                                       capture_output=True, text=True)
                if "Aravis" in asked.stdout:
                    break
            else:
                pytest.fail("the fake camera does not answer")
            yield camera
        finally:
            camera.terminate()
            camera.wait(5)


# The first pixels of the image shown, as the browser decoded it.
FIRST_PIXELS = """
const image = document.getElementById("frame");
if (!image.complete || !image.naturalWidth) return null;
const canvas = document.createElement("canvas");
canvas.width = image.naturalWidth;
canvas.height = image.naturalHeight;
const context = canvas.getContext("2d");
context.drawImage(image, 0, 0);
return [image.naturalWidth, image.naturalHeight, ...context.getImageData(0, 0, 3, 1).data];
"""


def test_the_live_image_appears_changes_and_stops(browser, fake_camera):
    server = Server(["--gev", "127.0.0.1"])
    try:
        browser.get(server.url)
        live = wait_for(browser, lambda driver: driver.find_element(By.ID, "live").is_displayed() and
                        driver.find_element(By.ID, "live"), "the live image is offered")
        statistics = browser.find_element(By.ID, "frame-statistics")
        wait_for(browser, lambda _: statistics.text.startswith("stopped"), "the stream is stopped")
        assert browser.find_element(By.ID, "frame-stop").get_attribute("disabled")
        live.find_element(By.ID, "frame-start").click()

        first = wait_for(browser, lambda driver: driver.execute_script(FIRST_PIXELS), "a frame is shown")
        assert first[:2] == [512, 512]
        # The camera's pattern moves on from frame to frame: the image shown changes.
        wait_for(browser, lambda driver: (driver.execute_script(FIRST_PIXELS) or first)[2] != first[2],
                 "the image changes")
        wait_for(browser, lambda _: float(statistics.get_attribute("data-frames-per-second")) > 0,
                 "frames per second beside it")
        assert statistics.text.startswith("running") and "frame " in statistics.text
        assert "512 × 512 Mono8" in statistics.text and " complete," in statistics.text

        browser.find_element(By.ID, "frame-stop").click()
        wait_for(browser, lambda _: statistics.text.startswith("stopped"), "the stream stops")
        assert server.request("GET", "api/stream")["running"] is False
        stopped = browser.execute_script(FIRST_PIXELS)
        time.sleep(0.6)
        assert browser.execute_script(FIRST_PIXELS) == stopped, "a stopped image stays as it was"
        assert not browser.find_element(By.ID, "frame-start").get_attribute("disabled")
    finally:
        server.stop()
