#!/usr/bin/env bash
# Installs what is missing, builds in build/ and starts the game (build/bin/veylmoor).
# Extra arguments go to the game (for example: -e "VSetLogLevel(2)").
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target veylmoor
exec ./build/bin/veylmoor "$@"
