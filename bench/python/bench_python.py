"""The Python module's speed, side by side with its yardsticks in one run:

1. a cached integer read, cam.Width, against a call of an empty function of the module
   (target: at most 3 times), on the software camera and on the biggest corpus description;
2. reading every feature of each corpus description from Python against the same walk in C++
   (python_walk_bench; target: at most 1.5 times).

Run by run_python_bench.sh, which builds both. Arguments: the C++ walk program, the corpus folder.
"""

from __future__ import annotations

import json
import statistics
import subprocess
import sys
import time
import timeit
from pathlib import Path

import lxgenicam
from lxgenicam import _lxgenicam

ROUNDS = 50


def per_call(statement: str, namespace: dict, number: int = 200_000, repeat: int = 9) -> float:
    """Seconds per execution, the best of the repeats (the least disturbed)."""
    return min(timeit.repeat(statement, globals=namespace, number=number, repeat=repeat)) / number


def an_integer(camera: lxgenicam.Camera) -> str:
    """Width, or the first integer feature that reads, when the description has no Width."""
    if "Width" in camera:
        return "Width"
    for feature in camera.features("Invisible"):
        if feature.kind == "integer" and feature.name.isidentifier() and hasattr(camera, feature.name):
            try:
                feature.value
                return feature.name
            except lxgenicam.Error:
                pass
    raise SystemExit("no integer feature reads")


def cached_read(camera: lxgenicam.Camera, label: str) -> float:
    name = an_integer(camera)
    namespace = {"cam": camera, "empty": _lxgenicam._empty}
    getattr(camera, name)  # kept from now on
    # Interleaved, so that both see the same machine.
    empties, reads = [], []
    for _ in range(5):
        empties.append(per_call("empty()", namespace))
        reads.append(per_call(f"cam.{name}", namespace))
    empty, read = min(empties), min(reads)
    ratio = read / empty
    print(f"cached integer read, {label}: cam.{name} {read * 1e9:.1f} ns, empty call {empty * 1e9:.1f} ns, "
          f"ratio {ratio:.2f} (target <= 3)")
    return ratio


def python_walk(description: Path) -> tuple[int, float]:
    with lxgenicam.open(xml=description) as camera:
        readable = []
        for feature in camera.features("Invisible"):
            if feature.kind in ("command", "category"):
                continue
            try:
                feature.value
            except lxgenicam.Error:
                continue
            readable.append(feature)
        names = {feature.name for feature in readable}
        seconds = []
        for _ in range(ROUNDS):
            start = time.perf_counter()
            camera.invalidate()
            # Where a walk starts: the values are read ahead there.
            for feature in camera.features("Invisible"):
                if feature.name in names:
                    feature.value
            seconds.append(time.perf_counter() - start)
    return len(readable), statistics.median(seconds)


def cpp_walk(program: str, description: Path) -> tuple[int, float]:
    ran = subprocess.run([program, str(description), str(ROUNDS)], capture_output=True, text=True, check=True)
    result = json.loads(ran.stdout)
    return result["features"], result["median"]


def main() -> int:
    program, corpus = sys.argv[1], Path(sys.argv[2])
    descriptions = sorted(corpus.glob("*.xml"))
    with lxgenicam.open() as camera:
        ratios = [cached_read(camera, "software camera")]
    if descriptions:
        biggest = max(descriptions, key=lambda path: path.stat().st_size)
        with lxgenicam.open(xml=biggest) as camera:
            ratios.append(cached_read(camera, biggest.name))
    else:
        print(f"no corpus at {corpus}: the walks are not measured")
    walk_ratios = []
    for description in descriptions:
        # Interleaved repeats, the median of each side.
        python_times, cpp_times = [], []
        for _ in range(3):
            count, seconds = python_walk(description)
            python_times.append(seconds)
            cpp_count, cpp_seconds = cpp_walk(program, description)
            cpp_times.append(cpp_seconds)
        if count != cpp_count:
            print(f"{description.name}: Python read {count} features, C++ {cpp_count}: not the same walk")
            return 1
        ratio = statistics.median(python_times) / statistics.median(cpp_times)
        walk_ratios.append(ratio)
        print(f"every feature of {description.name} ({count}): Python {statistics.median(python_times) * 1e6:.0f} us, "
              f"C++ {statistics.median(cpp_times) * 1e6:.0f} us, ratio {ratio:.2f} (target <= 1.5)")
    met = max(ratios) <= 3 and (not walk_ratios or max(walk_ratios) <= 1.5)
    print("targets met" if met else "targets NOT met")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
