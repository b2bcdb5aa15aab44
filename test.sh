#!/usr/bin/env bash
# Sets up a fresh Debian machine (installs what is missing), builds libzembra twice
# (release, and AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both; then the
# thread test under ThreadSanitizer and each fuzz target for a fixed number of runs on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake libgtest-dev libbenchmark-dev libzint-dev libstb-dev libzxing-dev binutils
          clang libclang-rt-dev)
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

# Separate decoders on separate threads: the thread test program alone, built with ThreadSanitizer.
echo "== thread test (ThreadSanitizer)"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRA_THREAD_SANITIZE=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target test_threads >/dev/null
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/test_threads --gtest_brief=1 || status=1

# The fuzz targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) as a regression check: the
# seed corpus and a short fixed number of fuzzed inputs each; a crash leaves its input in build/fuzz.
echo "== fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRA_FUZZ=ON \
    -DZEMBRA_TESTS=OFF >/dev/null
for source in fuzz/fuzz_*.cpp; do
    target=$(basename "$source" .cpp)
    family=${target#fuzz_}
    cmake --build build/fuzz -j "$jobs" --target "$target" >/dev/null
    mkdir -p "build/fuzz/corpus/$family"
    log=build/fuzz/$target.log
    if (cd build/fuzz && "./fuzz/$target" -runs=500 -seed=1 -max_len=70000 -timeout=60 -print_final_stats=1 \
        "corpus/$family" "../../fuzz/corpus/$family" >"$target.log" 2>&1); then
        echo "$target: $(grep -h "stat::number_of_executed_units" "$log")"
    else
        echo "$target failed:"
        tail -n 40 "$log"
        status=1
    fi
done
exit $status
