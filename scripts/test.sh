#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds into build/ with warnings as errors, and runs
# every test, the fuzz targets' seeds among them. Extra arguments go to the build's configure step.
#
# On CI (CI=true) the one build is instead made by clang and linked by lld, into build-ci/ (or
# $VELTO_BUILD_DIR): the test suites compiled in batches, everything under the address and
# undefined-behaviour sanitizers with libFuzzer's coverage, each suite run in a few shards of its tests
# rather than a process per test, and after the suite each fuzz target also fuzzes briefly in that same
# tree ($VELTO_CI_FUZZ_SECONDS in all, 120 by default, shared between the targets). Between the two, the
# suites of threaded code are built again under ThreadSanitizer, into build-tsan/ (or
# $VELTO_TSAN_BUILD_DIR), and run there.
set -euo pipefail

# The suites whose code runs on several threads: run loop and timers, dispatch and main queues, the HTTP and
# WebSocket sessions, the broadcast hub, the storage queue, the content host's connection, the system-audio
# monitor with its PulseAudio capture, the audio graph's rendering, the output device and the media items. A
# suite runs whole, or after "=" only the tests that the GoogleTest filter names. Tests that run scripts are
# left out (the audio binding's among them): JavaScriptCore's collector stops the threads that use it with a
# signal, which ThreadSanitizer holds back from a thread that spins without a call it intercepts, and the
# test then waits for ever. libpulse's hand-offs through atomics of its own are left out of the reports by
# its functions' names in Tests/tsan-suppressions.txt. So are the media tests that decode video (the video
# items' and the queue player's): libavcodec's frame threads hand each frame's buffers to the decoding thread
# through atomics of their own in a library ThreadSanitizer does not instrument, and it reports the hand-off.
tsan_suites=(
    VeltoFoundationTests
    VeltoNetworkingTests
    "VeltoNetworkTests=VLBroadcast*"
    "VeltoStorageTests=VLStorageArea*:VLSyncStorage*:VLFilePerform*"
    "VeltoContentHostTests=ContentHostConnection*:ContentHostReading*:ContentHostLaunchPayload*"
    "VeltoSystemTests=VLSystemAudio*:SystemAudioMonitorTest*:VLPulseAudioCaptureBackend*"
    "VeltoAudioTests=-VLAudioJSBinding*:VLAudioModule*"
    VeltoAudioPlatformTests
    "VeltoMediaTests=-VLMediaVideo*:VLMediaQueuePlayer*"
)
cd "$(dirname "$0")/.."
ci=false
[ "${CI:-}" = true ] && ci=true
if $ci; then
    scripts/setup.sh clang libclang-rt-14-dev lld
else
    scripts/setup.sh
fi
# The tracked sources, or every source outside a git checkout.
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null ||
    find Core Platform Modules ContentHost LoginHelper Supports Tests Tools bench \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null)
clang-format --dry-run --Werror "${sources[@]}"

if $ci; then
    build_dir="${VELTO_BUILD_DIR:-build-ci}"
    CC=clang CXX=clang++ VELTO_BUILD_DIR="$build_dir" scripts/build.sh -DCMAKE_BUILD_TYPE=Check \
        -DVELTO_SANITIZE=address,undefined -DVELTO_FUZZ=ON -DVELTO_UNITY=ON -DVELTO_TEST_SHARDS=ON \
        -DVELTO_LLD=ON -DVELTO_WERROR=ON "$@"
else
    build_dir="${VELTO_BUILD_DIR:-build}"
    VELTO_BUILD_DIR="$build_dir" scripts/build.sh -DVELTO_WERROR=ON "$@"
fi
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"

if $ci; then
    # Everything compiles unoptimised here, in batches; benchmarks and fuzz targets are left out.
    tsan_dir="${VELTO_TSAN_BUILD_DIR:-build-tsan}"
    CC=clang CXX=clang++ cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=Check -DVELTO_SANITIZE=thread \
        -DVELTO_UNITY=ON -DVELTO_TEST_SHARDS=ON -DVELTO_LLD=ON -DVELTO_WERROR=ON -DVELTO_BUILD_BENCHMARKS=OFF \
        > /dev/null
    cmake --build "$tsan_dir" --target "${tsan_suites[@]%%=*}"
    # The whole suites in one run, then each filtered one.
    whole=()
    for entry in "${tsan_suites[@]}"; do
        [[ "$entry" == *=* ]] || whole+=("$entry")
    done
    ctest --test-dir "$tsan_dir" -R "^($(IFS='|'; echo "${whole[*]}"))\\." --output-on-failure -j "$(nproc)"
    for entry in "${tsan_suites[@]}"; do
        [[ "$entry" == *=* ]] || continue
        GTEST_FILTER="${entry#*=}" ctest --test-dir "$tsan_dir" -R "^${entry%%=*}\\." --output-on-failure -j "$(nproc)"
    done

    VELTO_FUZZ_BUILD_DIR="$build_dir" scripts/fuzz.sh all "share:${VELTO_CI_FUZZ_SECONDS:-120}"
fi
