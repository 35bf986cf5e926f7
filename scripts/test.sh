#!/usr/bin/env bash
# Builds the project with its tests (in build-test/) and runs them all with CTest.
# Extra arguments go to the CMake configure step, e.g. -DLX_SANITIZE=address,undefined.
# Environment: LX_BUILD_DIR overrides the build folder, LX_JOBS the number of parallel jobs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LX_BUILD_DIR:-$root/build-test}"
jobs="${LX_JOBS:-$(nproc)}"

# The browser page's tests drive Debian's headless Chromium with Selenium (under pytest).
bash "$root/scripts/setup.sh" chromium chromium-driver python3-selenium
cmake -S "$root" -B "$build" -DLX_BUILD_TESTS=ON "$@"
cmake --build "$build" -j"$jobs"
# --no-tests=error: a build that registered no tests is a failure, not a pass.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs"
