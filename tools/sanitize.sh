#!/usr/bin/env bash
# The sanitizer build (ASan + UBSan) in build-asan/, with its test run.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEYL_SANITIZE=ON
cmake --build build-asan
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa's llvmpipe keeps allocations from context creation that it never frees, in
# stacks the fast unwinder cannot walk: the gl suites run with leak checks off
# (memory errors are still caught); every other suite checks leaks.
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -LE gl "$@"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -L gl "$@"
