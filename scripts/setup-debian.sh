#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tavrimex needs.
# Idempotent and non-interactive; safe to run again.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config file
    # libraries
    qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev nlohmann-json3-dev libboost-dev uuid-dev libssl-dev
    # tests
    libgtest-dev libgmock-dev openssl curl iproute2
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
