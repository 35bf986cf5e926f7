#!/usr/bin/env bash
# Installs the Debian packages needed to build and test the project, and any further packages
# named as arguments. Does nothing (and touches no package list) when everything is installed.
set -euo pipefail

packages=(
    g++ cmake make pkg-config
    libpugixml-dev libzip-dev zlib1g-dev libcurl4-openssl-dev nettle-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libpng-dev python3-pil
    nlohmann-json3-dev libcpp-httplib-dev
    pybind11-dev python3-dev
    python3-numpy python3-pytest python3-mypy python3-setuptools python3-wheel python3-venv python3-pip
    aravis-tools aravis-tools-cli libaravis-dev libusb-1.0-0-dev
    iproute2 nftables
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
    if [ "$status" != "installed" ]; then
        missing+=("$package")
    fi
done
if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "setup: missing packages: ${missing[*]}; run as root or install sudo" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}" >&2
# Everything the package manager prints goes to standard error, so that the standard output of
# the commands that call this (scripts/run.sh) carries only their own output, from the first run on.
# env passes the variable through sudo, which would otherwise drop it.
{
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
} >&2
