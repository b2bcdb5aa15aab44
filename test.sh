#!/usr/bin/env bash
# Sets up a fresh Debian machine (installs what is missing), builds libzembra twice
# (release, and AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake libgtest-dev libbenchmark-dev libzint-dev libstb-dev libzxing-dev binutils)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

jobs=$(nproc)
status=0
for variant in release asan; do
    dir=build/$variant
    flags=(-DCMAKE_BUILD_TYPE=Release -DZEMBRA_BENCH=ON)
    [ "$variant" = asan ] && flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRA_SANITIZE=ON)
    cmake -S . -B "$dir" "${flags[@]}" >/dev/null
    cmake --build "$dir" -j "$jobs" >/dev/null
    echo "== $variant tests"
    (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 900) || status=1
done
exit $status
