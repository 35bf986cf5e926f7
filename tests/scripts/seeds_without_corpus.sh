#!/usr/bin/env bash
# The fuzz seeders that take real descriptions write their hand-made seeds and say so when the
# folder of real descriptions is absent, instead of failing.
set -euo pipefail
root="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for seeder in fuzz/engine/make_seeds.py fuzz/params/make_seeds.py; do
    (cd "$root" && /usr/bin/python3 "$seeder" "$scratch/seeds" "$scratch/no-corpus" 2>"$scratch/err" >/dev/null)
    grep -q "no corpus at" "$scratch/err" || { echo "$seeder: no note of the absent corpus" >&2; exit 1; }
    ls "$scratch/seeds"/seed000.xml >/dev/null
    rm -rf "$scratch/seeds"
done
