#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it. Until the window
# exists this writes a demo level with the project's own writer and shows
# the headless tool's summary of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target ruvikinspect-cli
demo=build/demo.tr2
build/tools/ruvikinspect-cli demo "$demo"
build/tools/ruvikinspect-cli info "$demo"
