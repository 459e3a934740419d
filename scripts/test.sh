#!/usr/bin/env bash
# The whole test suite: unit tests, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the loader's fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}

bash scripts/setup.sh
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -G Ninja -S . -B build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNIF_SANITIZE=ON -DNIF_FUZZ=ON -DNIF_BENCH=OFF -DNIF_PYTHON=OFF
cmake --build build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"

corpus=build-asan/fuzz-corpus
mkdir -p "$corpus"
build-asan/fuzz/make_fuzz_seeds "$corpus"
cp examples/*.nif fuzz/regressions/* "$corpus"/
build-asan/fuzz/load_fuzzer -max_total_time="$fuzz_seconds" -max_len=65536 -print_final_stats=1 "$corpus"
echo "all tests passed"
