#!/usr/bin/env bash
# How long the tool takes as a whole process, beside Aravis's arv-tool-0.8: `lxgenicam version`
# against `arv-tool-0.8 --version`, and reading DeviceVendorName of Aravis's fake camera (started on
# 127.0.0.1 and stopped by its process id) with each. Runs the commands in turn, LX_START_RUNS
# times each (15), and prints the medians and the shared objects each program maps at start.
# Needs: the build (Release, in LX_BUILD_DIR, default build-bench/), aravis-tools, aravis-tools-cli.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LX_BUILD_DIR:-$root/build-bench}"
jobs="${LX_JOBS:-4}"
runs="${LX_START_RUNS:-15}"

for program in arv-fake-gv-camera-0.8 arv-tool-0.8; do
    command -v "$program" >/dev/null || { echo "needs $program (bash scripts/setup.sh)" >&2; exit 1; }
done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target lxgenicam >/dev/null
tool="$build/bin/lxgenicam"

# shellcheck source=bench/fake-camera.sh
source "$root/bench/fake-camera.sh"
start_fake_camera LXSTART

objects() {  # the shared objects the dynamic loader maps for the program at start
    LD_TRACE_LOADED_OBJECTS=1 "$1" | grep -c '=>\|ld-linux' || true
}
echo "shared objects at start: lxgenicam $(objects "$tool"), arv-tool-0.8 $(objects "$(command -v arv-tool-0.8)")"

/usr/bin/python3 - "$runs" "$tool" <<'PY'
import statistics, subprocess, sys, time
runs, tool = int(sys.argv[1]), sys.argv[2]
pairs = [
    ("version", [tool, "version"], ["arv-tool-0.8", "--version"]),
    ("get DeviceVendorName", [tool, "--gev", "127.0.0.1", "get", "DeviceVendorName"],
     ["arv-tool-0.8", "-a", "127.0.0.1", "control", "DeviceVendorName"]),
]
for name, ours, theirs in pairs:
    times = {"ours": [], "theirs": []}
    for _ in range(runs):
        for side, command in (("ours", ours), ("theirs", theirs)):
            began = time.perf_counter()
            done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times[side].append(time.perf_counter() - began)
            if done.returncode != 0:
                sys.exit("%s failed (%d)" % (" ".join(command), done.returncode))
    a, b = statistics.median(times["ours"]) * 1000, statistics.median(times["theirs"]) * 1000
    print("%-22s lxgenicam %6.1f ms   arv-tool-0.8 %6.1f ms   (medians of %d)" % (name, a, b, runs))
PY
