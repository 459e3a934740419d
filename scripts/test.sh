#!/usr/bin/env bash
# The whole test suite: unit tests, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency test under ThreadSanitizer, and
# the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_runs=${FUZZ_RUNS:-400000}

bash scripts/setup.sh
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -G Ninja -S . -B build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNIF_SANITIZE=ON -DNIF_FUZZ=ON -DNIF_BENCH=OFF -DNIF_PYTHON=OFF
cmake --build build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Only the library and its concurrency test: nothing else needs a third build.
cmake -G Ninja -S . -B build-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNIF_SANITIZE_THREAD=ON -DNIF_BENCH=OFF -DNIF_PYTHON=OFF
cmake --build build-tsan --target nif_thread_tests
# Under some kernels' address randomisation ThreadSanitizer cannot place its
# shadow memory and stops before any test; the run is then repeated without
# randomisation, and skipped only where even that is not allowed.
tsan_run() { TSAN_OPTIONS=halt_on_error=1 "$@" build-tsan/tests/nif_thread_tests; }
if ! tsan_out=$(tsan_run 2>&1); then
  if ! grep -q "unexpected memory mapping" <<<"$tsan_out"; then
    echo "$tsan_out"
    exit 1
  elif setarch "$(uname -m)" -R true 2>/dev/null; then
    tsan_run setarch "$(uname -m)" -R
  else
    echo "ThreadSanitizer cannot map its memory on this kernel: concurrency test skipped"
  fi
else
  echo "$tsan_out" | tail -n 3
fi

corpus=build-asan/fuzz-corpus
mkdir -p "$corpus"
build-asan/fuzz/make_fuzz_seeds "$corpus"
cp examples/*.nif fuzz/regressions/* "$corpus"/
# The sample in the Special Edition layout too: packed vertices, stream-100 partitions.
build-asan/tool/brindlecut -i examples/sample.nif -o "$corpus"/sample-sse.nif --optimize-for-sse > /dev/null
# A fixed seed and run count keep the run the same from one CI run to the next;
# the time cap keeps a slow machine within bounds.
build-asan/fuzz/load_fuzzer -seed=1 -runs="$fuzz_runs" -max_total_time=180 -max_len=65536 -print_final_stats=1 "$corpus"
# Every brindlecut step on whatever loads; its corpus starts from the one above.
edit_corpus=build-asan/edit-fuzz-corpus
mkdir -p "$edit_corpus"
cp "$corpus"/* "$edit_corpus"/
build-asan/fuzz/edit_fuzzer -seed=1 -runs="$fuzz_runs" -max_total_time=180 -max_len=65536 -print_final_stats=1 \
  "$edit_corpus"
echo "all tests passed"
