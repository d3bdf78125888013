#!/usr/bin/env bash
# Fuzzes with libFuzzer: builds the targets of Tests/Fuzz with clang (address and undefined-behaviour
# sanitizers, CMake option VELTO_FUZZ) into build-fuzz/ (or $VELTO_FUZZ_BUILD_DIR, which may be a tree
# already configured with VELTO_FUZZ, as CI's is) and runs one of them, or each in turn with "all".
# Usage: scripts/fuzz.sh TARGET|all [seconds, default 60; "share:N" for N seconds shared by the targets]
#        [libFuzzer options...]
# Each target keeps what it finds in <build folder>/<target>-corpus and starts from its seeds as well
# (Tests/Fuzz/Seeds/<target>/ and the folders Tests/Fuzz/CMakeLists.txt names); VELTO_FUZZ_SEEDS=FOLDER
# adds one more. Tests/Fuzz/<target>.options, when present, holds libFuzzer options of its own (the
# script-value target checks leaks only at exit, since JavaScriptCore keeps caches it makes lazily and a
# check after each input would find them every time; so do the content host's frames and HTTP heads, whose
# readers' threads may still be letting go of an input's objects when it returns), and
# Tests/Fuzz/<target>.dict the keywords of its format. The coverage at the start and at the end of each run
# is printed.
# Outside CI, and unless VELTO_FUZZ_KEEP=0, the inputs found that add coverage to all the seeds and are no
# larger than $VELTO_FUZZ_KEEP_BYTES (4096 by default) are then kept in Tests/Fuzz/Seeds/<target>/, named
# by their SHA-1, for the replay of the seeds to cover them from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
"$(dirname "$0")/setup.sh" clang libclang-rt-14-dev
target="${1:?usage: scripts/fuzz.sh TARGET|all [seconds|share:N] [libFuzzer options...]}"
seconds="${2:-60}"
shift $(( $# < 2 ? $# : 2 ))
out="${VELTO_FUZZ_BUILD_DIR:-build-fuzz}"
if ! grep -qs '^VELTO_FUZZ:BOOL=ON' "$out/CMakeCache.txt"; then
    CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DVELTO_FUZZ=ON -DVELTO_SANITIZE=address,undefined \
        -DVELTO_BUILD_TESTS=OFF -DVELTO_BUILD_BENCHMARKS=OFF > /dev/null
fi
cmake --build "$out" --target VeltoFuzzers
targets=("$target")
[ "$target" = all ] && mapfile -t targets < <(cd Tests/Fuzz && ls ./*Fuzzer.cpp | sed 's|^\./||; s|\.cpp$||')
if [[ "$seconds" == share:* ]]; then
    seconds=$(( ${seconds#share:} / ${#targets[@]} ))
    (( seconds >= 5 )) || seconds=5
fi
keep=true
[ "${CI:-}" = true ] || [ "${VELTO_FUZZ_KEEP:-1}" = 0 ] && keep=false
# The leak check's options of the sanitized tests (CMakeLists.txt says why each).
export LSAN_OPTIONS="suppressions=$PWD/Tests/lsan-suppressions.txt:print_suppressions=0:intercept_tls_get_addr=0"

# keep_new_inputs FUZZER CORPUS SEED_FOLDER...: merges the small inputs of CORPUS into a copy of every seed,
# and copies what the merge added into the target's own seed folder.
keep_new_inputs() {
    local fuzzer="$1" corpus="$2" work
    shift 2
    work="$(mktemp -d)"
    mkdir "$work/all" "$work/small"
    for folder in "$@"; do
        find "$folder" -maxdepth 1 -type f -exec sh -c 'for f; do cp "$f" "$0/$(sha1sum < "$f" | cut -c1-40)"; done' \
            "$work/all" {} +
    done
    ls "$work/all" > "$work/before"
    find "$corpus" -maxdepth 1 -type f -size -"$(( ${VELTO_FUZZ_KEEP_BYTES:-4096} + 1 ))"c -exec cp -t "$work/small" {} +
    "$out/Tests/Fuzz/$fuzzer" -merge=1 "${options[@]}" "$work/all" "$work/small" 2> "$out/$fuzzer-merge.log" ||
        { tail -20 "$out/$fuzzer-merge.log"; rm -rf "$work"; return 1; }
    local kept=0 name
    mkdir -p "Tests/Fuzz/Seeds/$fuzzer"
    while read -r name; do
        cp "$work/all/$name" "Tests/Fuzz/Seeds/$fuzzer/$name"
        kept=$(( kept + 1 ))
    done < <(ls "$work/all" | comm -13 "$work/before" -)
    echo "fuzz: $fuzzer keeps $kept new inputs in Tests/Fuzz/Seeds/$fuzzer"
    rm -rf "$work"
}

for fuzzer in "${targets[@]}"; do
    echo "fuzz: $fuzzer for ${seconds} s"
    corpus=("$out/$fuzzer-corpus")
    mkdir -p "${corpus[0]}"
    seeds=()
    if [ -f "$out/Tests/Fuzz/$fuzzer.seeds" ]; then
        mapfile -t seeds < <(grep -v "^$" "$out/Tests/Fuzz/$fuzzer.seeds" || true)
    fi
    [ -n "${VELTO_FUZZ_SEEDS:-}" ] && seeds+=("$VELTO_FUZZ_SEEDS")
    corpus+=("${seeds[@]}")
    options=()
    [ -f "Tests/Fuzz/$fuzzer.options" ] && read -r -a options < "Tests/Fuzz/$fuzzer.options"
    [ -f "Tests/Fuzz/$fuzzer.dict" ] && options+=("-dict=Tests/Fuzz/$fuzzer.dict")
    "$out/Tests/Fuzz/$fuzzer" -max_total_time="$seconds" -artifact_prefix="$out/$fuzzer-" "${options[@]}" "$@" \
        "${corpus[@]}" 2> "$out/$fuzzer.log" || { tail -40 "$out/$fuzzer.log"; exit 1; }
    grep -E "INITED|DONE" "$out/$fuzzer.log" | sed "s/^/fuzz: $fuzzer /" || true
    if $keep; then
        keep_new_inputs "$fuzzer" "${corpus[0]}" "${seeds[@]}"
    fi
done
