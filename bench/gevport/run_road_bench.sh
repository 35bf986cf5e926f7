#!/usr/bin/env bash
# Measures the road to a GigE Vision device's feature (open, fetch and load the description,
# read DeviceVendorName) with this project and with libaravis, side by side in one benchmark run,
# on Aravis's fake camera started on 127.0.0.1 (and stopped by its process id). Prints both and
# the ratio of their medians.
# Needs: aravis-tools, libaravis-dev, libbenchmark-dev. Environment: LX_BUILD_DIR (default
# build-bench/), LX_JOBS, LX_BENCH_REPETITIONS (default 10).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${LX_BUILD_DIR:-$root/build-bench}"
jobs="${LX_JOBS:-4}"
repetitions="${LX_BENCH_REPETITIONS:-10}"

command -v arv-fake-gv-camera-0.8 >/dev/null || { echo "needs arv-fake-gv-camera-0.8 (apt-get install aravis-tools)" >&2; exit 1; }
pkg-config --exists aravis-0.8 || { echo "needs libaravis (apt-get install libaravis-dev)" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLX_BUILD_BENCH=ON -DLX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target gevport_bench >/dev/null

# shellcheck source=bench/fake-camera.sh
source "$root/bench/fake-camera.sh"
start_fake_camera LXBENCH

results="$(mktemp)"
LX_GEV_BENCH_ADDRESS=127.0.0.1 LXGENICAM_LOG_LEVEL=error "$build/bin/gevport_bench" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$results" --benchmark_out_format=json
python3 - "$results" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"].split("/")[0]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
ours, theirs = median["BM_Road_LxGevDevice"], median["BM_Road_Aravis"]
print("median road: LxGevDevice %.3f ms, libaravis %.3f ms; ours/aravis = %.2f" % (ours, theirs, ours / theirs))
PY
rm -f "$results"
