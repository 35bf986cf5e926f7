"""The feature browser's page in headless Chromium, driven by Selenium, on `lxgenicam serve`.

The tool comes from LXGENICAM_TOOL; Chromium and chromedriver from LXGENICAM_CHROMIUM and
LXGENICAM_CHROMEDRIVER, else from PATH. With LXGENICAM_SCREENSHOT set, the page of the software
camera is saved there as a PNG.
"""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import urllib.request

import pytest

try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:  # pragma: no cover - depends on the machine
    pytest.skip("Selenium is not installed (Debian: python3-selenium)", allow_module_level=True)

TOOL = os.environ.get("LXGENICAM_TOOL", "lxgenicam")
HERE = os.environ.get("SERVE_TEST_DIR", os.path.dirname(os.path.abspath(__file__)))
SERVE_CAMERA = os.path.join(HERE, "ServeCamera.xml")
CORPUS = os.path.join(HERE, "..", "..", "..", "shared", "corpus")
WAIT_S = 15


def find_program(setting, names):
    given = os.environ.get(setting)
    if given:
        return given if os.access(given, os.X_OK) else None
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    return None


@pytest.fixture(scope="module")
def browser():
    chromium = find_program("LXGENICAM_CHROMIUM", ["chromium", "chromium-browser", "google-chrome"])
    driver_path = find_program("LXGENICAM_CHROMEDRIVER", ["chromedriver"])
    if not chromium or not driver_path:
        pytest.skip("Chromium or chromedriver is missing (Debian: chromium, chromium-driver; or set "
                    "LXGENICAM_CHROMIUM and LXGENICAM_CHROMEDRIVER)")
    profile = tempfile.mkdtemp(prefix="lxgenicam-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + profile, "--window-size=1200,800"]:
        options.add_argument(argument)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium does not start as root otherwise
    driver = webdriver.Chrome(service=Service(executable_path=driver_path), options=options)
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


class Server:
    """`lxgenicam [device options] serve --port 0`, with a client of its JSON interface."""

    def __init__(self, device_options):
        self.process = subprocess.Popen([TOOL, *device_options, "serve", "--port", "0"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        assert line.startswith("Serving on http://127.0.0.1:"), line + self.process.stderr.read()
        self.url = line.split()[-1]

    def request(self, method, path, value=None):
        body = None if value is None else json.dumps({"value": value}).encode()
        request = urllib.request.Request(self.url + path.lstrip("/"), data=body, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=WAIT_S) as answer:
            return json.load(answer)

    def value(self, name):
        return self.request("GET", "api/features/" + name).get("value")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=WAIT_S)
        assert code == 0, self.process.stderr.read()


def serve(browser, device_options=()):
    server = Server(list(device_options))
    browser.get(server.url)
    wait_for(browser, lambda driver: driver.find_elements(By.CSS_SELECTOR, "[data-feature]"))
    return server


@pytest.fixture
def camera(browser):
    server = serve(browser)
    yield server
    server.stop()


@pytest.fixture
def test_camera(browser):
    server = serve(browser, ["--xml", SERVE_CAMERA])
    yield server
    server.stop()


def wait_for(browser, condition, message=""):
    try:
        return WebDriverWait(browser, WAIT_S, poll_frequency=0.05).until(condition)
    except TimeoutException:
        raise AssertionError("timed out waiting: " + message) from None


def row(browser, name):
    return browser.find_element(By.CSS_SELECTOR, '[data-feature="%s"]' % name)


def control(browser, name):
    return row(browser, name).find_element(By.CSS_SELECTOR, "[data-role=value]")


def error_text(browser, name):
    return row(browser, name).find_element(By.CSS_SELECTOR, "[data-role=error]").text


def shown(browser, name):
    return row(browser, name).is_displayed()


def save_screenshot(browser):
    """The page as it is, where LXGENICAM_SCREENSHOT says, in 256 colours where PIL is there."""
    path = os.environ.get("LXGENICAM_SCREENSHOT")
    if not path:
        return
    browser.save_screenshot(path)
    try:
        from PIL import Image
    except ImportError:
        return
    with Image.open(path) as image:
        small = image.convert("RGB").quantize(256)
    small.save(path, optimize=True)


def type_value(browser, name, text):
    # Typed over what is there, as a person does: emptying the field first would write it empty.
    control(browser, name).send_keys(Keys.CONTROL, "a", Keys.NULL, text, Keys.ENTER)


def test_the_tree_shows_every_feature_by_category(browser, camera):
    categories = [element.get_attribute("data-category")
                  for element in browser.find_elements(By.CSS_SELECTOR, "details.category")]
    assert categories[:3] == ["DeviceControl", "ImageFormatControl", "AcquisitionControl"]
    image = browser.find_element(By.CSS_SELECTOR, 'details[data-category="ImageFormatControl"]')
    assert image.find_element(By.CSS_SELECTOR, '[data-feature="Width"]')
    # A control of each kind, as the standard maps them.
    kinds = {"Width": ("input", "number"), "ExposureTime": ("input", "number"), "PixelFormat": ("select", None),
             "ReverseX": ("input", "checkbox"), "AcquisitionStart": ("button", None),
             "DeviceUserID": ("input", "text"), "FileAccessBuffer": ("input", "text")}
    for name, (tag, kind) in kinds.items():
        element = control(browser, name)
        assert element.tag_name == tag, name
        if kind:
            assert element.get_attribute("type") == kind, name
        assert row(browser, name).find_elements(By.CSS_SELECTOR, "[data-role=error]"), name
    width = control(browser, "Width")
    assert (width.get_attribute("value"), width.get_attribute("min"), width.get_attribute("max"),
            width.get_attribute("step")) == ("640", "16", "1920", "16")
    assert row(browser, "Width").find_element(By.CSS_SELECTOR, "[data-role=slider]")
    assert row(browser, "Width").find_element(By.CSS_SELECTOR, ".unit").text == "px"
    entries = [option.text for option in Select(control(browser, "PixelFormat")).options]
    assert entries == ["Mono8", "Mono10", "Mono12", "Mono16", "RGB8"]
    assert control(browser, "FileAccessBuffer").get_attribute("value").startswith("0000")
    # Clicking a feature shows its description.
    row(browser, "Width").click()
    details = browser.find_element(By.ID, "details").text
    assert "Width of the image in pixels" in details and "16 to 1920 px" in details


def test_no_live_image_for_a_device_without_a_stream(browser, camera):
    # The page asked whether the device has a stream: the software camera has none.
    wait_for(browser, lambda driver: driver.execute_script(
        "return performance.getEntriesByType('resource').some((entry) => entry.name.endsWith('/api/stream'))"),
        "the page asks for the stream")
    assert not browser.find_element(By.ID, "live").is_displayed()


def test_a_value_typed_in_changes_the_device_and_what_depends_on_it(browser, camera):
    type_value(browser, "Width", "800")
    wait_for(browser, lambda _: camera.value("Width") == 800, "the device takes Width")
    payload = control(browser, "PayloadSize")
    wait_for(browser, lambda _: payload.get_attribute("value") == str(800 * 480), "PayloadSize follows")
    assert "changed" in row(browser, "PayloadSize").get_attribute("class")
    assert error_text(browser, "Width") == ""
    # After a change of the pixel format as well.
    Select(control(browser, "PixelFormat")).select_by_visible_text("Mono16")
    wait_for(browser, lambda _: payload.get_attribute("value") == str(800 * 480 * 2), "PayloadSize follows")
    assert camera.value("PixelFormat") == "Mono16"
    control(browser, "ReverseX").click()
    wait_for(browser, lambda _: camera.value("ReverseX") is True, "the check box writes")


def test_an_out_of_range_value_shows_the_librarys_message_and_changes_nothing(browser, camera):
    type_value(browser, "Width", "5000")
    message = wait_for(browser, lambda _: error_text(browser, "Width"), "the refusal shows")
    assert "5000" in message and "smaller than or equal to" in message
    assert camera.value("Width") == 640
    wait_for(browser, lambda _: control(browser, "Width").get_attribute("value") == "640", "the value comes back")
    save_screenshot(browser)
    # The next write that goes through clears the message.
    type_value(browser, "Width", "320")
    wait_for(browser, lambda _: error_text(browser, "Width") == "", "the message goes")


def test_a_command_button_executes(browser, camera):
    start = control(browser, "AcquisitionStart")
    start.click()
    status = row(browser, "AcquisitionStart").find_element(By.CSS_SELECTOR, "[data-role=status]")
    wait_for(browser, lambda _: status.text == "done", "the command is done")
    # The camera acquires now: the image size is refused, with the camera's reason.
    type_value(browser, "Width", "800")
    message = wait_for(browser, lambda _: error_text(browser, "Width"), "the refusal shows")
    assert "cannot change while the camera acquires" in message
    control(browser, "TriggerSoftware").click()
    message = wait_for(browser, lambda _: error_text(browser, "TriggerSoftware"), "the refusal shows")
    assert "TriggerMode is Off" in message


def test_a_feature_that_cannot_be_written_says_why_and_follows_other_clients(browser, camera):
    assert row(browser, "PayloadSize").find_element(By.CSS_SELECTOR, "[data-role=reason]").text == "read-only"
    assert not control(browser, "Width").get_attribute("disabled")
    # Another client locks the image format: the page hears of it and says by what.
    camera.request("PUT", "api/features/TLParamsLocked", 1)
    reason = row(browser, "Width").find_element(By.CSS_SELECTOR, "[data-role=reason]")
    wait_for(browser, lambda _: reason.text == "locked by TLParamsLocked", "the lock shows")
    assert control(browser, "Width").get_attribute("disabled")
    camera.request("PUT", "api/features/TLParamsLocked", 0)
    wait_for(browser, lambda _: reason.text == "", "the lock goes")


def test_a_hexadecimal_integer_shows_and_takes_hexadecimal(browser, test_camera):
    mask = control(browser, "RegionMask")
    assert mask.get_attribute("value") == "0x0"
    test_camera.request("PUT", "api/features/RegionMask", 0xBEEF)  # another client writes it
    wait_for(browser, lambda _: mask.get_attribute("value") == "0xBEEF", "shown in hexadecimal")
    type_value(browser, "RegionMask", "ff")  # the field is hexadecimal: no prefix needed
    wait_for(browser, lambda _: test_camera.value("RegionMask") == 0xFF, "the device takes ff")
    type_value(browser, "RegionMask", "0x10000")
    wait_for(browser, lambda _: error_text(browser, "RegionMask") != "", "the refusal shows")
    assert test_camera.value("RegionMask") == 0xFF


def test_the_visibility_switch_and_the_search_filter(browser, test_camera):
    visibility = Select(browser.find_element(By.ID, "visibility"))
    assert visibility.first_selected_option.text == "Beginner"
    assert shown(browser, "Brightness") and not shown(browser, "Sharpness") and not shown(browser, "Tuning")
    visibility.select_by_visible_text("Expert")
    assert shown(browser, "Sharpness") and not shown(browser, "Tuning")
    visibility.select_by_visible_text("Guru")
    assert shown(browser, "Tuning")
    search = browser.find_element(By.ID, "search")
    search.send_keys("secret lever")  # Tuning's tooltip
    assert shown(browser, "Tuning") and not shown(browser, "Brightness")
    assert not browser.find_element(By.CSS_SELECTOR, 'details[data-category="Status"]').is_displayed()
    search.clear()
    search.send_keys("BRIGHT")  # its name, in any case
    assert shown(browser, "Brightness") and not shown(browser, "Sharpness")
    search.clear()
    search.send_keys("Counter")
    assert shown(browser, "Counter") and shown(browser, "CounterPreset")
    # A search finds only what the visibility shows.
    search.clear()
    visibility.select_by_visible_text("Beginner")
    search.send_keys("lever")
    assert not shown(browser, "Tuning")


def test_settings_and_device_files_go_up(browser, camera, tmp_path):
    settings = tmp_path / "camera.settings"
    settings.write_text("Width\t960\nHeight\t600\n")
    browser.find_element(By.ID, "settings-upload").send_keys(str(settings))
    wait_for(browser, lambda _: control(browser, "Width").get_attribute("value") == "960", "the settings apply")
    assert camera.value("Height") == 600
    # The change may come through the event stream before the upload's answer shows its message.
    wait_for(browser, lambda _: "restored" in browser.find_element(By.ID, "message").text, "the upload says so")
    notes = tmp_path / "notes.txt"
    notes.write_bytes(b"written from the page")
    upload = wait_for(browser, lambda driver: driver.find_elements(By.CSS_SELECTOR, 'input[data-file="UserData"]'))
    upload[0].send_keys(str(notes))
    wait_for(browser, lambda _: "UserData written" in browser.find_element(By.ID, "message").text, "the file goes up")
    with urllib.request.urlopen(camera.url + "api/files/UserData", timeout=WAIT_S) as answer:
        assert answer.read() == b"written from the page"
    assert browser.find_element(By.CSS_SELECTOR, '[data-device-file="ReadMe"] a').get_attribute("href").endswith(
        "api/files/ReadMe")


def test_a_real_description_shows_whole(browser):
    descriptions = sorted(os.listdir(CORPUS)) if os.path.isdir(CORPUS) else []
    if not descriptions:
        pytest.skip("no descriptions in " + CORPUS)
    # The largest: the most features and categories.
    largest = max(descriptions, key=lambda name: os.path.getsize(os.path.join(CORPUS, name)))
    browser.get_log("browser")  # what earlier pages said
    server = serve(browser, ["--xml", os.path.join(CORPUS, largest)])
    try:
        features = server.request("GET", "api/features?visibility=guru")
        in_tree = {feature["name"] for feature in features if feature["kind"] != "category"}
        rows = {element.get_attribute("data-feature")
                for element in browser.find_elements(By.CSS_SELECTOR, "[data-feature]")}
        assert rows == in_tree
        assert not [entry for entry in browser.get_log("browser") if entry["source"] == "javascript"]
    finally:
        server.stop()
