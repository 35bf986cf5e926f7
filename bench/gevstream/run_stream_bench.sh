#!/usr/bin/env bash
# The GigE Vision stream receiver on loopback: frames per second and CPU time per frame of one
# receiving process, from 1, 2, 4 and 8 scripted senders at full rate and at 1 Gbit/s each, then
# on Aravis's fake camera at its highest frame rate side by side with Aravis's own receiver
# (arv-camera-test-0.8), in one run. Ours takes the packet socket's ring where the process may
# (CAP_NET_RAW), and its UDP socket once more beside it. The fake camera is started on 127.0.0.1
# and stopped by its process id.
# Needs: aravis-tools (for the last part). Environment: LX_BUILD_DIR (default build-bench/),
# LX_JOBS, LX_BENCH_SECONDS (default 3).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${LX_BUILD_DIR:-$root/build-bench}"
jobs="${LX_JOBS:-4}"
seconds="${LX_BENCH_SECONDS:-3}"
python=/usr/bin/python3

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLX_BUILD_BENCH=ON -DLX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target gevstream_bench >/dev/null
bench="$build/bin/gevstream_bench"
export LXGENICAM_LOG_LEVEL=error

echo "== scripted senders (512x512 Mono8, packets of 1400 bytes), one receiving process, full rate"
for streams in 1 2 4 8; do
    "$bench" --streams "$streams" --seconds "$seconds" --packet-size 1400
done
echo "== the same, each sender at 1 Gbit/s (477 frames/s)"
for streams in 1 2 4 8; do
    "$bench" --streams "$streams" --seconds "$seconds" --packet-size 1400 --gbps 1
done
echo "== one sender, packet size negotiated (loopback takes 64 KiB packets)"
"$bench" --seconds "$seconds"

command -v arv-fake-gv-camera-0.8 >/dev/null || { echo "arv-fake-gv-camera-0.8 is not installed (aravis-tools): no comparison" >&2; exit 0; }
# shellcheck source=bench/fake-camera.sh
source "$root/bench/fake-camera.sh"
start_fake_camera LXBENCH

# Each side sets the packet size it runs at: the camera keeps what the run before it left.
aravis() {  # arv-camera-test-0.8 at a packet size; frames/s, and CPU per frame of the whole run
    "$python" - "$seconds" "$1" <<'PY'
# arv-camera-test prints frames/s every second and its counters when interrupted; its CPU time
# comes from the kernel's accounting of the child. The whole run counts, start included.
import os, re, signal, subprocess, sys, time
seconds, packet_size = float(sys.argv[1]), sys.argv[2]
process = subprocess.Popen(["arv-camera-test-0.8", "-n", "127.0.0.1", "-f", "1000", "-i", packet_size],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
start = time.monotonic()
time.sleep(seconds + 0.5)
process.send_signal(signal.SIGINT)
output = process.stdout.read()
_, status, usage = os.wait4(process.pid, 0)
elapsed = time.monotonic() - start
process.returncode = status
def counter(name):
    found = re.search(r"^%s\s*=\s*(\d+)" % name, output, re.M)
    return int(found.group(1)) if found else 0
completed, failures = counter("n_completed_buffers"), counter("n_failures")
size = re.search(r"^gv packet size\s*=\s*(\d+)", output, re.M)
rates = [float(r) for r in re.findall(r"^\s*(\d+) frames?/s", output, re.M)]
steady = rates[1:] or rates
cpu = usage.ru_utime + usage.ru_stime
print("packet_size=%s fps=%.1f (its own steady seconds) complete=%d failed=%d cpu_ms_per_frame=%.4f cpu_percent=%.1f" % (
    size.group(1) if size else "?", sum(steady) / len(steady) if steady else 0, completed, failures,
    1000 * cpu / completed if completed else 0, 100 * cpu / elapsed))
PY
}

for packet_size in 1400 8192; do
    echo "== Aravis's fake camera at 1000 frames/s asked (512x512 Mono8, packets of $packet_size bytes)"
    printf "ours:   "
    "$bench" --camera 127.0.0.1 --frame-rate 1000 --seconds "$seconds" --packet-size "$packet_size"
    printf "ours:   "
    "$bench" --camera 127.0.0.1 --frame-rate 1000 --seconds "$seconds" --packet-size "$packet_size" --receive-path socket
    printf "aravis: "
    aravis "$packet_size"
done
echo "== the same, the packet size negotiated by each"
printf "ours:   "
"$bench" --camera 127.0.0.1 --frame-rate 1000 --seconds "$seconds"
