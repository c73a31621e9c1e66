#!/usr/bin/env bash
# Installs what is missing, builds the program and starts the window.
# Usage: scripts/run.sh [LEVEL]. Without a level it opens a demo level made
# by the project's own writer, so there is something to look at at once.
set -euo pipefail
cd "$(dirname "$0")/.."
# The window needs a display; say so before anything is built.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
  { [ -z "${QT_QPA_PLATFORM:-}" ] || [[ "${QT_QPA_PLATFORM}" == xcb* || "${QT_QPA_PLATFORM}" == wayland* ]]; }; then
  echo "ruvikinspect needs a desktop session (an X11 or Wayland display); without one, run: xvfb-run -a scripts/run.sh [LEVEL]" >&2
  exit 1
fi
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
