#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and runs them: every one, or those named.
# Figures are ratios measured side by side in one run (see each benchmark's counters); the GigE
# Vision road against libaravis has a script of its own, bench/gevport/run_road_bench.sh, since it
# needs the fake camera.
# Usage: bash scripts/bench.sh [TARGET...]   e.g. engine_bench persistence_bench
# Environment: LX_JOBS overrides the number of parallel build jobs; LX_BENCH_ARGS is passed to
# every benchmark (e.g. --benchmark_filter=Load --benchmark_repetitions=5).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
jobs="${LX_JOBS:-$(nproc)}"
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
    targets=(engine_bench formula_bench formula_corpus_bench params_bench persistence_bench dynamic_bench)
fi

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" --log-level=WARNING -DCMAKE_BUILD_TYPE=Release -DLX_BUILD_BENCH=ON \
    -DLX_BUILD_TESTS=OFF >&2
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >&2
for target in "${targets[@]}"; do
    echo "== $target"
    # shellcheck disable=SC2086
    (cd "$root" && "$build/bin/$target" ${LX_BENCH_ARGS:-})
done
