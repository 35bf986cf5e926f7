#!/usr/bin/env bash
# Reading many features in few packets, this project beside Aravis, in one run: on Aravis's fake
# camera and on a scripted device of our own that serves one of the largest corpus descriptions
# (answering at once, and 0.5 ms late), each on 127.0.0.1:3956 and stopped by its process id.
# For each: the whole-tree read (lxgenicam tree, arv-tool-0.8 values, a libaravis program), the
# save of the settings (lxgenicam save, the libaravis program reading what that save read), and
# opening the device to read one feature, each as a whole process: the median time of the runs,
# and the control commands sent, the description fetch apart, counted at the socket of each
# process (gvcp_count.so) and, on the scripted device, by the device too. Then the tool's process
# start beside arv-tool-0.8's, and the targets.
# Needs: aravis-tools, libaravis-dev. Environment: LX_BUILD_DIR (default build-bench/), LX_JOBS,
# LX_BENCH_REPETITIONS (default 5), LX_BENCH_DESCRIPTION (default the corpus's
# Basler-acA1920-25gm.xml; without the corpus the scripted device is skipped), and
# LX_BENCH_CACHED_ENV: NAME=VALUE pairs under which lxgenicam finds the description in a cache,
# for the tree with the description cached (by default a cache of the bench's own).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${LX_BUILD_DIR:-$root/build-bench}"
jobs="${LX_JOBS:-4}"
python=/usr/bin/python3

command -v arv-fake-gv-camera-0.8 >/dev/null || { echo "needs arv-fake-gv-camera-0.8 (apt-get install aravis-tools)" >&2; exit 1; }
command -v arv-tool-0.8 >/dev/null || { echo "needs arv-tool-0.8 (apt-get install aravis-tools-cli)" >&2; exit 1; }
pkg-config --exists aravis-0.8 || { echo "needs libaravis (apt-get install libaravis-dev)" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLX_BUILD_BENCH=ON -DLX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target lxgenicam gvcp_scripted_camera gvcp_count aravis_batch >/dev/null

# Both devices take 127.0.0.1:3956, as the fake camera of the tests does: one at a time.
exec 9>/tmp/lxgenicam-fake-gv-camera.lock
flock 9
LXGENICAM_LOG_LEVEL=error exec "$python" "$root/bench/gevport/batch_bench.py" "$build" "$root"
