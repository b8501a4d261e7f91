#!/usr/bin/env bash
# Runs the quad benchmark under the offscreen driver and, when xvfb-run is there,
# under Xvfb. Usage: bench/quads/run.sh <build dir> [quad_bench arguments]
set -euo pipefail
build=${1:-build}
shift || true
bin="$build/bench/quad_bench"
echo "== offscreen (EGL, no X server)"
SDL_VIDEODRIVER=offscreen VEYLMOOR_HEADLESS=1 "$bin" "$@"
if command -v xvfb-run >/dev/null; then
  echo "== Xvfb (GLX)"
  SDL_VIDEODRIVER=x11 VEYLMOOR_HEADLESS=1 xvfb-run -a -s "-screen 0 1920x1080x24" "$bin" "$@"
else
  echo "== Xvfb: xvfb-run not installed (package xvfb)"
fi
