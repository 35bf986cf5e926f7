#!/usr/bin/env bash
# The tool and Aravis's arv-tool-0.8 reading all of Aravis's fake camera (lxgenicam tree, arv-tool
# values) over a poor link, side by side: a relay that drops datagrams at random and delays each
# one, both ways. For each loss it prints, per tool, the runs that completed with every value as
# over a perfect link, and their median and longest times; both tools keep their default
# time-outs. Everything runs in a network namespace of the script's own (the camera on 127.0.0.1,
# the relay on 127.0.0.2 in front of it), so nothing else on the machine is touched; needs root.
# Needs: aravis-tools, aravis-tools-cli, iproute2. Environment: LX_BUILD_DIR (default
# build-bench/), LX_JOBS, LX_LOSS_RUNS (5), LX_LOSS_PERCENTS ("5 20", each way), LX_LOSS_DELAY_MS
# (50, each way).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${LX_BUILD_DIR:-$root/build-bench}"
jobs="${LX_JOBS:-4}"
runs="${LX_LOSS_RUNS:-5}"
percents="${LX_LOSS_PERCENTS:-5 20}"
delay="${LX_LOSS_DELAY_MS:-50}"

[ "$(id -u)" -eq 0 ] || { echo "needs root, for a network namespace of its own" >&2; exit 1; }
for program in arv-fake-gv-camera-0.8 arv-tool-0.8 ip; do
    command -v "$program" >/dev/null || { echo "needs $program (bash scripts/setup.sh)" >&2; exit 1; }
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLX_BUILD_BENCH=ON -DLX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target lxgenicam lossy_relay >/dev/null

space="lxloss-$$"
scratch="$(mktemp -d)"
camera="" relay=""
stop() {
    # Only what this script started, by its process id.
    for pid in $relay $camera; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
cleanup() {
    stop
    ip netns del "$space" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
ip netns add "$space"
ip -n "$space" link set lo up
inside() { ip netns exec "$space" "$@"; }

# Started straight from ip, so that the process ids are those of the programs.
ip netns exec "$space" arv-fake-gv-camera-0.8 -i 127.0.0.1 -s LXLOSS >/dev/null 2>&1 &
camera=$!
sleep 1

start_relay() {  # drop (0 to 1), seed
    ip netns exec "$space" "$build/bin/lossy_relay" --listen 127.0.0.2:3956 --device 127.0.0.1:3956 \
        --drop "$1" --delay "$delay" --seed "$2" 2>>"$scratch/relay.log" &
    relay=$!
    sleep 0.2
}
stop_relay() {
    kill "$relay" 2>/dev/null || true
    wait "$relay" 2>/dev/null || true
    relay=""
}

ours=("$build/bin/lxgenicam" --gev 127.0.0.2 tree)
theirs=(arv-tool-0.8 -a 127.0.0.2 values)

# What each tool reads over the relay without loss is what every run must give.
start_relay 0 1
LXGENICAM_LOG_LEVEL=error inside "${ours[@]}" >"$scratch/ours.expected"
inside "${theirs[@]}" >"$scratch/theirs.expected" 2>/dev/null
stop_relay

# One run of a tool: "1 SECONDS" when it completed with every value right, "0 SECONDS" otherwise.
run() {  # name command...
    local name="$1"
    shift
    local began ended code=0
    began=$(date +%s.%N)
    LXGENICAM_LOG_LEVEL=error timeout 600 ip netns exec "$space" "$@" >"$scratch/$name.out" 2>/dev/null || code=$?
    ended=$(date +%s.%N)
    local right=0
    if [ "$code" -eq 0 ] && cmp -s "$scratch/$name.out" "$scratch/$name.expected"; then
        right=1
    fi
    echo "$right $(echo "$ended - $began" | bc)"
}

summary() {  # file of run lines
    /usr/bin/python3 - "$1" <<'PY'
import statistics, sys
lines = [line.split() for line in open(sys.argv[1]) if line.strip()]
done = [float(t) for ok, t in lines if ok == "1"]
if done:
    print("%d of %d runs right, median %.1f s, longest %.1f s" % (len(done), len(lines), statistics.median(done), max(done)))
else:
    print("0 of %d runs right" % len(lines))
PY
}

echo "fake camera behind a relay, ${delay} ms each way; $runs runs per loss"
for percent in $percents; do
    drop=$(echo "scale=4; $percent / 100" | bc)
    : >"$scratch/ours.runs"
    : >"$scratch/theirs.runs"
    : >"$scratch/relay.log"
    for i in $(seq "$runs"); do
        start_relay "$drop" "$((percent * 1000 + i))"
        run ours "${ours[@]}" >>"$scratch/ours.runs"
        run theirs "${theirs[@]}" >>"$scratch/theirs.runs"
        stop_relay
    done
    dropped=$(awk '{f += $2; d += $4} END {printf "%d of %d", d, f + d}' "$scratch/relay.log")
    echo "${percent}% lost each way (the relay dropped $dropped datagrams):"
    echo "  lxgenicam tree      $(summary "$scratch/ours.runs")"
    echo "  arv-tool-0.8 values $(summary "$scratch/theirs.runs")"
done
