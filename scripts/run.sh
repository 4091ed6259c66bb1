#!/usr/bin/env bash
# Builds Tavrimex (default preset) and runs it; arguments go to the app (e.g. -v, /startup).
# Without a display, run it with QT_QPA_PLATFORM=offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default --target tavrimex app
exec build/default/host/linux/tavrimex "$@"
