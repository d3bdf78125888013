#!/usr/bin/env bash
# Builds the velto tool when needed (with the content host it launches, and nothing else: no test or
# benchmark) and runs it with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VELTO_BUILD_TARGETS=velto "$root/scripts/build.sh" > /dev/null
exec "$root/${VELTO_BUILD_DIR:-build}/Tools/velto/velto" "$@"
