#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them:
#   level_fuzzer      any bytes as a level: load, save, load (no crash, no sanitizer report)
#   roundtrip_fuzzer  a level that loads saves to a file that loads to the same content,
#                     and saving that file again gives the same bytes
# and first, when ../shared is there, the structure-aware mutations of the real
# levels (level_mutation_tests: every count field set to 0, -1, +1 and 0xFFFF must
# load with a report, or hold what the level held; about a minute).
#   scripts/fuzz.sh [SECONDS]     (default 30 per target; e.g. scripts/fuzz.sh 3600)
# The seeds are the fixtures of every generation and, when ../shared is there,
# the real levels and reproducers at full size (so that the size fields of real
# chunks are reached). Findings are written to build-fuzz/findings/; copy each
# one into tests/level/crashes/ so the tests keep checking it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
build=build-fuzz
shared=../shared
if [ -d "$shared/levels" ]; then
  echo "== structure-aware mutations of the real levels"
  [ -f build-test/build.ninja ] || cmake --preset test >/dev/null
  cmake --build --preset test --target level_mutation_tests
  build-test/tests/level/level_mutation_tests
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
rm -rf "$build/corpus"
mkdir -p "$build/corpus" "$build/findings"
"$build/fuzz/write_seeds" "$build/corpus"
if [ -d tests/level/crashes ]; then
  for f in tests/level/crashes/*; do [ -f "$f" ] && cp "$f" "$build/corpus/"; done
fi
# Real files: the first byte of a seed chooses the name (0 .phd ... 6 .trc).
max_len=65536
n=0
for f in "$shared"/levels/*/* "$shared"/repro/*; do
  [ -f "$f" ] || continue
  case "${f,,}" in
    *.phd) b=0 ;; *.tub) b=1 ;; *.tr2) b=2 ;; *.trg) b=3 ;; *.tr4) b=5 ;; *.trc) b=6 ;;
    *) continue ;;
  esac
  { printf "\\x$(printf %02x "$b")"; cat "$f"; } >"$build/corpus/real-$n"
  n=$((n + 1))
  size=$(($(stat -c %s "$f") + 1))
  [ "$size" -gt "$max_len" ] && max_len=$size
done
# Allocations above 128 MB count as findings: no input may allocate that much.
for target in level_fuzzer roundtrip_fuzzer; do
  echo "== $target for $seconds seconds"
  "$build/fuzz/$target" "$build/corpus" -max_total_time="$seconds" -malloc_limit_mb=128 \
    -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" 2>&1 | tail -n 25
done
