#!/usr/bin/env bash
# Configures and builds into build/ (or $VELTO_BUILD_DIR). Extra arguments go to cmake's configure step.
# $VELTO_BUILD_TARGETS, when set, names the targets to build (space-separated) in place of all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
"$(dirname "$0")/setup.sh"
build_dir="${VELTO_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja "$@" > /dev/null
targets=()
for target in ${VELTO_BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build_dir" "${targets[@]}"
