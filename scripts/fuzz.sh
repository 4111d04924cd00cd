#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/, then runs each for a bounded time (default 60 seconds each).
#
# Usage: scripts/fuzz.sh [seconds per target]
# New inputs found go to build-fuzz/corpus/<target>/; a crash leaves its input in
# build-fuzz/findings/ and stops the script with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

bash scripts/setup.sh
# The fuzzing tool chain is needed here only, not to build or test the program.
fuzz_packages=(clang libclang-rt-14-dev)
missing=()
for p in "${fuzz_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_FUZZ=ON \
    -DBUILD_TESTING=OFF -DKORVANE_BENCH=OFF
cmake --build build-fuzz -j"$(nproc)" --target korvane_fuzzers

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

mkdir -p build-fuzz/findings
status=0
for target in turretfile settings numbers cp1252 rtf; do
    corpus="build-fuzz/corpus/$target"
    mkdir -p "$corpus"
    # A dictionary of the format's tokens, where there is one, helps the mutations along.
    dict=()
    [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
    echo "== fuzz_$target, ${seconds} s"
    # The working corpus comes first (new inputs are written there); the checked-in seeds after.
    if ! "build-fuzz/fuzz_$target" "$corpus" "fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="build-fuzz/findings/${target}-" -print_final_stats=1 "${dict[@]}"; then
        echo "fuzz_$target found a fault: see build-fuzz/findings/"
        status=1
    fi
done
exit $status
