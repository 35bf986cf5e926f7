#!/usr/bin/env bash
# Builds the project (Release, in build/) and runs the lxgenicam tool with the given arguments;
# without arguments it shows the tool's built-in software camera (lxgenicam demo).
# Build output goes to standard error, so standard output carries only the tool's output.
# Environment: LX_JOBS overrides the number of parallel build jobs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
jobs="${LX_JOBS:-$(nproc)}"

bash "$root/scripts/setup.sh"
{
    cmake -S "$root" -B "$build" --log-level=WARNING -DCMAKE_BUILD_TYPE=Release -DLX_BUILD_TESTS=OFF
    cmake --build "$build" -j"$jobs"
} >&2

if [ "$#" -eq 0 ]; then
    set -- demo
fi
exec "$build/bin/lxgenicam" "$@"
