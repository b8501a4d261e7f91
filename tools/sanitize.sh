#!/usr/bin/env bash
# The sanitizer builds with their test runs:
#   ./tools/sanitize.sh [ctest args]            AddressSanitizer + UBSan in build-asan/, every suite
#   ./tools/sanitize.sh --thread [ctest args]   ThreadSanitizer in build-tsan/, the video and audio suites
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh

if [[ "${1:-}" == "--thread" ]]; then
    shift
    # The suites whose code runs on threads of its own: the video decoders and
    # the audio streaming thread (and OpenAL's mixer, which is not instrumented).
    suites=(video_tests movie_element_tests movie_model_tests
            audio_device_tests audio_manager_tests audio_wave_tests audio_element_tests)
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEYL_TSAN=ON
    cmake --build build-tsan --target "${suites[@]}"
    regex="^($(IFS='|'; echo "${suites[*]}"))\$"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir build-tsan --output-on-failure -R "$regex" "$@"
    exit
fi

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEYL_SANITIZE=ON
cmake --build build-asan
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa's llvmpipe keeps allocations from context creation that it never frees, in
# stacks the fast unwinder cannot walk: the gl suites run with leak checks off
# (memory errors are still caught); every other suite checks leaks.
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -LE gl "$@"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -L gl "$@"
