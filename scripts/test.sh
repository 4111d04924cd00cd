#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite through CTest twice: once
# in build/, once with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs="$(nproc)"
# Debug information is kept to line tables (-g1): all that backtraces and the sanitizers' reports
# use (functions, files and lines), in about two thirds of the compile time full information takes.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DKORVANE_SANITIZE=ON \
    -DKORVANE_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
# The leak checker reads its suppressions when a test ends, and some tests end as "nobody": the
# file is copied where every user can read it, whatever the rights on the checkout's folders.
suppressions=$(mktemp /tmp/korvane-lsan.XXXXXX)
trap 'rm -f "$suppressions"' EXIT
cp tests/lsan.supp "$suppressions"
chmod 644 "$suppressions"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
