#!/usr/bin/env bash
# Installs what is missing, builds the program and starts the window.
# Usage: scripts/run.sh [LEVEL]. Without a level it opens a demo level made
# by the project's own writer, so there is something to look at at once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target ruvikinspect ruvikinspect-cli
if [ $# -gt 0 ]; then
  level=$(realpath "$1")
else
  level=build/demo.tr2
  [ -f "$level" ] || build/tools/ruvikinspect-cli demo "$level" --code 3 >/dev/null
fi
exec build/app/ruvikinspect "$level"
