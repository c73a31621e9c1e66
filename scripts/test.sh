#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test:
#   1. the format check (clang-format over every tracked C++ source),
#   2. the normal build, warnings as errors, and all its tests (window and
#      OpenGL tests under Xvfb),
#   3. every test again, built with AddressSanitizer and
#      UndefinedBehaviorSanitizer,
#   4. the two libFuzzer targets (load; save round trip) for 30 seconds each.
# The builds are the presets of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
rm -rf build-test build-asan build-fuzz

echo "== format"
scripts/check-format.sh

# Xvfb runs with -noreset: by default it resets whenever its last client
# leaves, and a test whose window connects during that reset fails to start.
echo "== build and test"
cmake --preset test
cmake --build --preset test -j "$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build-test --output-on-failure -j "$jobs"

echo "== every test again with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=max_allocation_size_mb=512 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzzing Load and the save round trip for 30 seconds each"
scripts/fuzz.sh 30
echo "== all tests passed"
