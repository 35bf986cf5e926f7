#!/usr/bin/env bash
# Development aid, not part of CI: loads every description of a folder (default ../shared/corpus)
# with this project's engine and with Aravis, an independent GenICam library, over the same pattern
# memory (byte at address a: ((h ^ (h >> 29)) >> 24) & 0xFF with h = a * 0x9E3779B97F4A7C15), and
# lists per file the features whose presence, kind, access or value differ.
# Aravis is not always right: the list is a set of leads to examine by hand, not a verdict.
# Usage: bash scripts/compare-aravis.sh [--summary] [--ranges] [FOLDER|FILE...]
#   --summary  after the per-file lists, the differences grouped by what differs, with counts
#   --ranges   also compare min..max/inc of integers and min..max of floats
#   --nodes FILE NODE...  print how each side sees the named nodes (helpers outside the
#              categories too), one line per node and side, to trace a difference to its cause
# Environment: LX_BUILD_DIR (default build/).
set -euo pipefail

summary=(); ranges=(); nodes=0
while [ "$#" -gt 0 ]; do
    case "$1" in
        --summary) summary=(--summary) ;;
        --ranges) ranges=(--ranges) ;;
        --nodes) nodes=1 ;;
        *) break ;;
    esac
    shift
done

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LX_BUILD_DIR:-$root/build}"
work="$(mktemp -d /tmp/lx-compare-XXXXXX)"
trap 'rm -rf "$work"' EXIT

need=()
for package in libaravis-dev libusb-1.0-0-dev gcc g++ pkg-config python3; do
    dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -q '^installed$' || need+=("$package")
done
if [ "${#need[@]}" -gt 0 ]; then
    sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >&2
fi

if [ ! -e "$build/lib/libGenApi_gcc_v3_4.so" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLX_BUILD_TESTS=OFF >&2
    cmake --build "$build" -j"$(nproc)" --target GenApi >&2
fi
g++ -std=c++17 -O2 -o "$work/engine_dump" "$root/scripts/compare/engine_dump.cpp" \
    -I"$root/Libraries/GenICam/include" -L"$build/lib" -lGenApi_gcc_v3_4 -lGCBase_gcc_v3_4 \
    -Wl,-rpath,"$build/lib"
gcc -O2 -o "$work/arv_dump" "$root/scripts/compare/arv_dump.c" $(pkg-config --cflags --libs aravis-0.8)

if [ "$nodes" -eq 1 ]; then
    [ "$#" -ge 2 ] || { echo "usage: $0 --nodes FILE NODE..." >&2; exit 2; }
    file="$1"; shift
    "$work/engine_dump" --ranges "$file" "$@" | sed 's/^/ours\t/'
    "$work/arv_dump" --ranges "$file" "$@" 2> /dev/null | sed 's/^/Aravis\t/'
    exit 0
fi

files=()
if [ "$#" -eq 0 ]; then set -- "$root/../shared/corpus"; fi
for arg in "$@"; do
    if [ -d "$arg" ]; then
        for file in "$arg"/*.xml; do [ -e "$file" ] && files+=("$file"); done
    else
        files+=("$arg")
    fi
done

names=()
for file in "${files[@]}"; do
    base="$(basename "$file")"
    names+=("$base")
    "$work/engine_dump" "${ranges[@]}" "$file" > "$work/$base.ours" 2> "$work/$base.ours.err" || true
    # Aravis warns on stderr about elements it does not know; only its values matter here.
    timeout 120 "$work/arv_dump" "${ranges[@]}" "$file" > "$work/$base.arv" 2> /dev/null || true
done
python3 "$root/scripts/compare/compare_dumps.py" "${summary[@]}" "$work" "${names[@]}"
