#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test:
#   1. the normal build and all its tests (window and OpenGL tests under Xvfb),
#   2. every test again, built with AddressSanitizer and
#      UndefinedBehaviorSanitizer,
#   3. the two libFuzzer targets (load; save round trip) for 30 seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
rm -rf build-test build-asan build-fuzz

echo "== build and test"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test -j "$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build-test --output-on-failure -j "$jobs"

echo "== every test again with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRUVIK_SANITIZE=ON -DRUVIK_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=max_allocation_size_mb=512 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzzing Load and the save round trip for 30 seconds each"
scripts/fuzz.sh 30
echo "== all tests passed"
