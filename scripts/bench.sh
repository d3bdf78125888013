#!/usr/bin/env bash
# Builds the benchmarks (release with debug info) into build-bench/ (or $VELTO_BENCH_BUILD_DIR), runs
# every program of bench/ (or those named as arguments, e.g. VLStorageBenchmark) pinned to one core, or
# to as many as its header's taskset line names, and prints one table of the figures the programs print
# against their goals, with the machine's 1-minute load before and after each program. The cores are
# taken in order from $VELTO_BENCH_CORES (default 7,6); a program still running after
# $VELTO_BENCH_TIMEOUT seconds (default 1200) is ended. Each program's whole output is kept in
# <build folder>/bench-output/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${VELTO_BENCH_BUILD_DIR:-build-bench}"
IFS=, read -r -a cores <<< "${VELTO_BENCH_CORES:-7,6}"

programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
    for source in bench/*.cpp; do
        programs+=("$(basename "$source" .cpp)")
    done
fi

scripts/setup.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_BUILD_TESTS=ON \
    -DVELTO_BUILD_BENCHMARKS=ON > /dev/null
cmake --build "$build_dir" --target "${programs[@]}"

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

printf '\n'
perl scripts/bench-rows.pl --table "$rows"
