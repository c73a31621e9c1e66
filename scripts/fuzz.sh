#!/usr/bin/env bash
# Builds the libFuzzer target on Load with clang and runs it.
#   scripts/fuzz.sh [SECONDS]     (default 30; e.g. scripts/fuzz.sh 3600 for an hour)
# Findings are written to build-fuzz/findings/; copy each one into
# tests/level/crashes/ so the tests keep checking it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
build=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
rm -rf "$build/corpus"
mkdir -p "$build/corpus" "$build/findings"
"$build/fuzz/write_seeds" "$build/corpus"
if [ -d tests/level/crashes ]; then
  for f in tests/level/crashes/*; do [ -f "$f" ] && cp "$f" "$build/corpus/"; done
fi
# Allocations above 128 MB count as findings: no input may allocate that much.
"$build/fuzz/level_fuzzer" "$build/corpus" -max_total_time="$seconds" -malloc_limit_mb=128 \
  -rss_limit_mb=1024 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$build/findings/" 2>&1 | tail -n 25
