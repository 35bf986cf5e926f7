#!/usr/bin/env bash
# Measures the Python module beside its yardsticks in one run (bench_python.py): a cached integer
# read from Python against an empty call of the module, and every feature of each corpus
# description read from Python against the same walk in C++. Exits non-zero when a target is
# missed. Environment: LX_BUILD_DIR (default build-bench/), LX_JOBS.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${LX_BUILD_DIR:-$root/build-bench}"
jobs="${LX_JOBS:-4}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLX_BUILD_BENCH=ON -DLX_BUILD_TESTS=OFF \
    -DLX_BUILD_PYTHON=ON >/dev/null
cmake --build "$build" -j"$jobs" --target lxgenicam_python python_walk_bench >/dev/null
PYTHONPATH="$build/python" /usr/bin/python3 "$root/bench/python/bench_python.py" \
    "$build/bin/python_walk_bench" "$root/../shared/corpus"
