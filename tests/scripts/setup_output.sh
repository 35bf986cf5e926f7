#!/usr/bin/env bash
# scripts/setup.sh installing a missing package prints nothing on standard output: the package
# manager's lines go to standard error, so the first run of scripts/run.sh can be piped.
# The package manager is a stand-in on PATH that talks on standard output as apt-get does.
set -euo pipefail
root="$1"
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT
cat > "$stubs/dpkg-query" <<'STUB'
#!/bin/sh
echo not-installed
STUB
cat > "$stubs/apt-get" <<'STUB'
#!/bin/sh
echo "Reading package lists... $*"
STUB
cat > "$stubs/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
chmod +x "$stubs"/*
out="$(PATH="$stubs:$PATH" bash "$root/scripts/setup.sh" 2>"$stubs/err")"
if [ -n "$out" ]; then
    echo "setup.sh printed on standard output: $out" >&2
    exit 1
fi
grep -q "Reading package lists... install" "$stubs/err" || { echo "the package manager did not run" >&2; exit 1; }
