#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each of them at the same time
# for the given number of seconds (600 by default), from seed corpora written by the targets' own
# make_seeds.py scripts. Exits non-zero when a target finds a crash, a leak or undefined
# behaviour; the input that caused it is kept in build-fuzz/findings/.
# Usage: bash scripts/fuzz.sh [SECONDS] [TARGET...]
# Environment: LX_JOBS overrides the number of parallel build jobs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
jobs="${LX_JOBS:-$(nproc)}"
seconds="${1:-600}"
shift || true
corpus="$root/../shared/corpus"

bash "$root/scripts/setup.sh" clang libclang-rt-14-dev python3
cmake -S "$root" -B "$build" --log-level=WARNING -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLX_BUILD_FUZZ=ON -DLX_BUILD_TESTS=OFF >&2

# target | seed command (DIR is the seed folder; empty: none) | seed subfolder | extra arguments
table=(
    "engine_fuzz|fuzz/engine/make_seeds.py DIR CORPUS||-dict=fuzz/engine/engine.dict -max_len=32768 -timeout=10"
    "params_fuzz|fuzz/params/make_seeds.py DIR CORPUS||-dict=BUILD/fuzz/params/params.dict -max_len=32768 -timeout=10"
    "formula_fuzz|||-dict=fuzz/formula/formula.dict"
    "record_name_fuzz|fuzz/persistence/make_seeds.py DIR|names|-dict=fuzz/persistence/persistence.dict"
    "settings_file_fuzz|fuzz/persistence/make_seeds.py DIR|files|-dict=fuzz/persistence/persistence.dict"
    "cameralink_ack_fuzz|fuzz/cameralink/make_seeds.py DIR||-max_len=4096"
    "gvcp_reply_fuzz|fuzz/gevport/make_seeds.py DIR||-max_len=600"
    "gvsp_receiver_fuzz|fuzz/gevstream/make_seeds.py DIR||-max_len=65536"
    "url_parse_fuzzer|||"
    "machine_settings_fuzzer|||"
    "zip_padding_fuzzer|||"
)

selected=("$@")
chosen=()
for row in "${table[@]}"; do
    name="${row%%|*}"
    if [ "${#selected[@]}" -eq 0 ] || printf '%s\n' "${selected[@]}" | grep -qx "$name"; then
        chosen+=("$row")
    fi
done
[ "${#chosen[@]}" -gt 0 ] || { echo "fuzz: no such target: $*" >&2; exit 2; }

names=()
for row in "${chosen[@]}"; do names+=("${row%%|*}"); done
cmake --build "$build" -j"$jobs" --target "${names[@]}" >&2

mkdir -p "$build/findings" "$build/logs"
pids=()
for row in "${chosen[@]}"; do
    IFS='|' read -r name seeder subfolder arguments <<< "$row"
    seeds="$build/seeds/$name"
    rm -rf "$seeds" && mkdir -p "$seeds"
    if [ -n "$seeder" ]; then
        command="${seeder//DIR/$seeds}"
        command="${command//CORPUS/$corpus}"
        (cd "$root" && /usr/bin/python3 $command) >/dev/null
    fi
    input="$seeds${subfolder:+/$subfolder}"
    mkdir -p "$input"
    arguments="${arguments//BUILD/$build}"
    (cd "$root" && "$build/bin/$name" $arguments -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$name-" "$input" > "$build/logs/$name.log" 2>&1) &
    pids+=("$!")
done

status=0
for i in "${!pids[@]}"; do
    name="${names[$i]}"
    if wait "${pids[$i]}"; then
        runs="$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$name.log" | grep -o '[0-9]*$' || echo '?')"
        echo "fuzz: $name: no finding in ${seconds} s ($runs inputs)"
    else
        echo "fuzz: $name: FINDING, see $build/logs/$name.log and $build/findings/" >&2
        tail -n 30 "$build/logs/$name.log" >&2
        status=1
    fi
done
exit "$status"
