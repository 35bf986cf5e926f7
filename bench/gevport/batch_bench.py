"""The batch benchmark's runs and tables; started by run_batch_bench.sh, which builds what it
needs and holds the lock of 127.0.0.1:3956. Arguments: the build folder and the project root."""
import os
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

build, root = sys.argv[1], sys.argv[2]
tool = os.path.join(build, "bin", "lxgenicam")
aravis = os.path.join(build, "bin", "aravis_batch")
scripted = os.path.join(build, "bin", "gvcp_scripted_camera")
counter = os.path.join(build, "lib", "gvcp_count.so")
repetitions = int(os.environ.get("LX_BENCH_REPETITIONS", "5"))
description = os.environ.get(
    "LX_BENCH_DESCRIPTION", os.path.join(root, "..", "shared", "corpus", "Basler-acA1920-25gm.xml"))
work = tempfile.mkdtemp(prefix="lx-batch-bench-")
# The tree with the description cached: in a cache of the bench's own unless the environment
# names one (the scripted device's location gives no SHA1, so the cache keeps all).
cached_env = dict(pair.split("=", 1) for pair in os.environ.get("LX_BENCH_CACHED_ENV", "").split() if "=" in pair)
if not cached_env:
    cache = os.path.join(work, "cache")
    os.mkdir(cache, 0o700)
    cached_env = {"LXGENICAM_XML_CACHE": "all", "LXGENICAM_XML_CACHE_DIR": cache}
ADDRESS = "127.0.0.1"


def gvcp(command, payload, request=1):
    """One command to the device on 127.0.0.1:3956 and its acknowledge's payload, or None."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(0.2)
        s.sendto(struct.pack(">BBHHH", 0x42, 1, command, len(payload), request) + payload, (ADDRESS, 3956))
        try:
            data = s.recv(2048)
        except socket.timeout:
            return None
        status, _, length, _ = struct.unpack(">HHHH", data[:8])
        return data[8:8 + length] if status == 0 else None


def fetch_range():
    """Where the device's description is, from its first URL: 'start:length' in hexadecimal."""
    url = gvcp(0x84, struct.pack(">IHH", 0x200, 0, 512))[4:].split(b"\0")[0].decode()
    _, start, length = url.split(";")
    return "%s:%s" % (start, length)


def wait_answering(process):
    for _ in range(100):
        if process.poll() is not None:
            raise SystemExit("the device ended before it answered")
        if gvcp(0x80, struct.pack(">I", 0x934)) is not None:
            return
        time.sleep(0.05)
    raise SystemExit("the device does not answer on %s:3956" % ADDRESS)


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def parse_counts(line):
    words = line.split()
    return {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2)}


def run(command, fetch, env_extra=None, device_counts=None):
    """One process: its time in seconds and its commands, as the socket and the device saw them."""
    counts = os.path.join(work, "counts")
    if os.path.exists(counts):
        os.unlink(counts)
    env = dict(os.environ, LD_PRELOAD=counter, LX_GVCP_FETCH=fetch, LX_GVCP_COUNT_FILE=counts)
    env.update(env_extra or {})
    before = parse_counts(open(device_counts).read()) if device_counts else None
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if done.returncode not in (0, 1):
        raise SystemExit("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr[-400:]))
    seen = parse_counts(open(counts).read())
    if seen.get("elsewhere", 0):
        raise SystemExit("%s sent %d datagrams beyond 127.0.0.1" % (command[0], seen["elsewhere"]))
    result = {"time": elapsed, "fetch": seen["fetch"], "other": seen["other"], "readreg": seen["readreg"],
              "readmem": seen["readmem"], "writes": seen["writereg"] + seen["writemem"]}
    if device_counts:
        after = parse_counts(open(device_counts).read())
        result["device_fetch"] = after["fetch"] - before["fetch"]
        result["device_other"] = after["other"] - before["other"]
    return result


def measure(command, fetch, env_extra=None, device_counts=None):
    runs = [run(command, fetch, env_extra, device_counts) for _ in range(repetitions)]
    median = {key: statistics.median(r[key] for r in runs) for key in runs[0]}
    return median


def row(label, result):
    device = ""
    if "device_other" in result:
        device = "   (device: %5d + %4d)" % (result["device_fetch"], result["device_other"])
    print("  %-34s %9.1f ms %6d fetch %6d other (%4d READREG %4d READMEM %3d writes)%s" %
          (label, 1000 * result["time"], result["fetch"], result["other"], result["readreg"], result["readmem"],
           result["writes"], device))


def check(text, ok, detail):
    print("  %-4s %s: %s" % ("met" if ok else "MISS", text, detail))
    return ok


def scenarios(name, fetch, device_counts=None):
    """The three operations on the device that listens now; returns the medians by label."""
    print("== %s (medians of %d runs; commands: description fetch apart from the others)" % (name, repetitions))
    results = {}
    settings = os.path.join(work, "settings.txt")

    def measured(label, command, env_extra=None):
        results[label] = measure(command, fetch, env_extra, device_counts)
        row(label, results[label])

    measured("tree: lxgenicam", [tool, "--gev", ADDRESS, "tree"])
    measured("tree: lxgenicam, description cached", [tool, "--gev", ADDRESS, "tree"], cached_env)
    measured("tree: arv-tool-0.8 values", ["arv-tool-0.8", "-a", ADDRESS, "values"])
    measured("tree: libaravis", [aravis, ADDRESS, "tree"])
    measured("save: lxgenicam", [tool, "--gev", ADDRESS, "save", settings])
    measured("save: libaravis", [aravis, ADDRESS, "save", settings])
    measured("get: lxgenicam", [tool, "--gev", ADDRESS, "get", "DeviceVendorName"])
    measured("get: arv-tool-0.8 control", ["arv-tool-0.8", "-a", ADDRESS, "control", "DeviceVendorName"])
    measured("get: libaravis", [aravis, ADDRESS, "get", "DeviceVendorName"])
    # The description shown: fetched once, for the node map, and given from there.
    measured("description: lxgenicam xml", [tool, "--gev", ADDRESS, "xml", os.path.join(work, "d.xml")])
    return results


def targets(results):
    print("  targets:")
    ours = results["tree: lxgenicam"]
    aravis_tree = min(results["tree: arv-tool-0.8 values"]["other"], results["tree: libaravis"]["other"])
    check("(a) tree, commands beyond the fetch at least 5 times fewer than Aravis's", ours["other"] * 5 <= aravis_tree,
          "%d against %d (%.1f times fewer)" % (ours["other"], aravis_tree, aravis_tree / max(ours["other"], 1)))
    fastest_aravis = min(results["tree: arv-tool-0.8 values"]["time"], results["tree: libaravis"]["time"])
    cached = results["tree: lxgenicam, description cached"]["time"]
    how = "measured"
    check("(a) tree with the description cached at least 3 times faster than Aravis", cached * 3 <= fastest_aravis,
          "%.1f ms against %.1f ms (%.1f times; %s)" % (1000 * cached, 1000 * fastest_aravis,
                                                       fastest_aravis / max(cached, 1e-9), how))
    save, aravis_save = results["save: lxgenicam"]["other"], results["save: libaravis"]["other"]
    check("(b) save, commands beyond the fetch at least 5 times fewer than Aravis's", save * 5 <= aravis_save,
          "%d against %d (%.1f times fewer)" % (save, aravis_save, aravis_save / max(save, 1)))
    # A register saved whole (a table) costs a READMEM per packet to either, the protocol's floor:
    # what the rest costs is shown apart.
    memory, aravis_memory = results["save: lxgenicam"]["readmem"], results["save: libaravis"]["readmem"]
    print("       beyond the READMEMs (ours %d, Aravis's %d): %d against %d (%.1f times fewer)" %
          (memory, aravis_memory, save - memory, aravis_save - aravis_memory,
           (aravis_save - aravis_memory) / max(save - memory, 1)))
    get = results["get: lxgenicam"]
    aravis_get = min((results[k] for k in ("get: arv-tool-0.8 control", "get: libaravis")), key=lambda r: r["time"])
    check("(c) get, commands beyond the fetch no more than Aravis's plus ten", get["other"] <= aravis_get["other"] + 10,
          "%d against %d" % (get["other"], aravis_get["other"]))
    check("(c) get no slower than Aravis", get["time"] <= aravis_get["time"],
          "%.1f ms against %.1f ms" % (1000 * get["time"], 1000 * aravis_get["time"]))


def process_start(fake):
    print("== process start (medians of %d runs), then one feature of the fake camera" % repetitions)
    for label, command in (("lxgenicam version", [tool, "version"]),
                           ("arv-tool-0.8 --version", ["arv-tool-0.8", "--version"])):
        times = []
        for _ in range(repetitions):
            start = time.perf_counter()
            subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times.append(time.perf_counter() - start)
        print("  %-34s %9.1f ms" % (label, 1000 * statistics.median(times)))
    for label in ("get: lxgenicam", "get: arv-tool-0.8 control"):
        row(label, fake[label])


# Aravis's fake camera.
camera = subprocess.Popen(["arv-fake-gv-camera-0.8", "-i", ADDRESS, "-s", "LXBATCH"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    wait_answering(camera)
    fetch = fetch_range()
    fake = scenarios("arv-fake-gv-camera-0.8", fetch)
    process_start(fake)
finally:
    stop(camera)

# The scripted device, at once and 0.5 ms late.
if not os.path.exists(description):
    print("== scripted device skipped: no description at %s (the corpus is absent)" % description)
    sys.exit(0)
for delay in (0, 500):
    counts = os.path.join(work, "device-counts")
    device = subprocess.Popen([scripted, "--description", description, "--delay-us", str(delay), "--count-file", counts],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        ready = device.stdout.readline().strip()
        wait_answering(device)
        results = scenarios("scripted device, %s; %s" % (os.path.basename(description), ready), fetch_range(),
                            device_counts=counts)
        if delay:  # the targets hold for a device that answers 0.5 ms late
            targets(results)
    finally:
        stop(device)
