#!/usr/bin/env bash
# Builds the benchmarks (release with debug info) into build-bench/ (or $VELTO_BENCH_BUILD_DIR), runs
# every program of bench/ (or those named as arguments, e.g. VLStorageBenchmark) pinned to one core, or
# to as many as its header's taskset line names, and prints one table of the figures the programs print
# against their goals, with the machine's 1-minute load before and after each program. The cores are
# taken in order from $VELTO_BENCH_CORES (default 7,6); a program still running after
# $VELTO_BENCH_TIMEOUT seconds (default 1200) is ended. Each program's whole output is kept in
# <build folder>/bench-output/.
# One more row group, canvas-vs-browser (run with the rest, or when named), draws the Canvas 2D
# workloads of $VELTO_CANVAS_VS_BROWSER (default ../shared/tools/canvas-vs-browser) in a widget and in
# headless Chromium on two of the cores, Velto's median against the browser's; without Chromium or that
# folder the group is skipped with a note.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${VELTO_BENCH_BUILD_DIR:-build-bench}"
IFS=, read -r -a cores <<< "${VELTO_BENCH_CORES:-7,6}"

programs=()
beside_browser=$([ $# -eq 0 ] && echo yes || echo no)
for program in "$@"; do
    if [ "$program" = canvas-vs-browser ]; then beside_browser=yes; else programs+=("$program"); fi
done
if [ $# -eq 0 ]; then
    for source in bench/*.cpp; do
        programs+=("$(basename "$source" .cpp)")
    done
fi

# Chromium is for the canvas-vs-browser group only: the benchmarks install it, the tests never need it.
if [ "$beside_browser" = yes ]; then scripts/setup.sh chromium; else scripts/setup.sh; fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_BUILD_TESTS=ON \
    -DVELTO_BUILD_BENCHMARKS=ON > /dev/null
targets=("${programs[@]}")
[ "$beside_browser" = yes ] && targets+=(velto)
cmake --build "$build_dir" --target "${targets[@]}"

output_dir="$build_dir/bench-output"
mkdir -p "$output_dir"
load() { cut -d' ' -f1 /proc/loadavg; }

# The cores a program asks for in its header ("taskset -c 2,3" names two), one when it names none.
cores_for() {
    local named count
    named=$(grep -o -m1 'taskset -c [0-9,-]*' "bench/$1.cpp" | cut -d' ' -f3 || true)
    count=$(tr ',' '\n' <<< "${named:-0}" | wc -l)
    (IFS=,; echo "${cores[*]:0:$count}")
}

rows="$output_dir/rows.tsv"
: > "$rows"
for program in "${programs[@]}"; do
    pinned=$(cores_for "$program")
    before=$(load)
    echo "bench: $program on core(s) $pinned, load $before" >&2
    status=0
    # A program that hangs is ended (exit status 124) rather than holding up the table.
    timeout "${VELTO_BENCH_TIMEOUT:-1200}" taskset -c "$pinned" "$build_dir/bench/$program" \
        > "$output_dir/$program.txt" 2>&1 || status=$?
    after=$(load)
    perl scripts/bench-rows.pl "$program" "$status" "$before" "$after" < "$output_dir/$program.txt" \
        >> "$rows"
done

if [ "$beside_browser" = yes ]; then
    tool="${VELTO_CANVAS_VS_BROWSER:-../shared/tools/canvas-vs-browser}"
    output="$output_dir/canvas-vs-browser.txt"
    pinned=$(IFS=,; echo "${cores[*]:0:2}")
    before=$(load)
    status=0
    if [ ! -x "$tool/run.sh" ] || ! command -v chromium > /dev/null; then
        echo "(skipped: needs chromium and $tool/run.sh)" > "$output"
    else
        echo "bench: canvas-vs-browser on cores $pinned, load $before" >&2
        # Its rows as the programs' sentences: Velto's median time, the browser's as the floor.
        VELTO="$build_dir/Tools/velto/velto" CPUS="$pinned" timeout "${VELTO_BENCH_TIMEOUT:-1200}" \
            "$tool/run.sh" > "$output.raw" 2>&1 || status=$?
        awk '$2 ~ /^[0-9.]+$/ && $3 ~ /^[0-9.]+$/ {
                 printf "%s: %s ms, floor %s ms: %.2fx (goal <= 2x)\n", $1, $2, $3, $2 / $3 }
             !($2 ~ /^[0-9.]+$/) { print }' "$output.raw" > "$output"
    fi
    after=$(load)
    if grep -q '^(skipped' "$output"; then
        printf 'canvas-vs-browser\t%s\t\t\t\t\t?\t%s\t%s\n' "$(cat "$output")" "$before" "$after" >> "$rows"
    else
        perl scripts/bench-rows.pl canvas-vs-browser "$status" "$before" "$after" < "$output" >> "$rows"
    fi
fi

printf '\n'
perl scripts/bench-rows.pl --table "$rows"
