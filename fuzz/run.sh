#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer with float-cast-overflow) and runs each for SECONDS seconds, seeded with files
# the writers make and, for the patcher walk, with the step lists in fuzz/seeds/walk.
# A finding stops the run with its report and a nonzero status.
#   fuzz/run.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${ZEV_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_FUZZ=ON \
    -DZEV_TESTS=OFF >/dev/null
if ! ninja -C "$build" -j"$(tools/jobs.sh)" fuzz_xml_reader fuzz_json_reader fuzz_atom_text \
        fuzz_vexiltool_show fuzz_seeds fuzz_patcher fuzz_walk \
        >"$build/fuzz-build.log" 2>&1; then
    cat "$build/fuzz-build.log"
    exit 1
fi

# Allocations beyond 512 MB fail here as they would on a machine short of memory.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=512
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/fuzz/ubsan.supp

# Absolute, since a walk runs in a folder of its own and a finding is written from there.
work="$(realpath "$build")/fuzz-corpus"
rm -rf "$work/seeds"
mkdir -p "$work/seeds/xml" "$work/seeds/json" "$work/seeds/text" "$work/seeds/walk"
"$build/bin/fuzz_seeds" "$work/seeds/xml" "$work/seeds/json" "$work/seeds/text"
for steps in fuzz/seeds/walk/*.steps; do
    "$build/bin/fuzz_walk" encode "$steps" "$work/seeds/walk/$(basename "$steps" .steps)"
done

# fuzz_one KIND NAME MAX_LEN [FLAGS...]: runs fuzz_NAME seeded from seeds/KIND.
fuzz_one() {
    local kind=$1 name=$2 max_len=$3
    shift 3
    mkdir -p "$work/$name"
    echo "fuzzing $name for $seconds s"
    local log="$work/$name.log"
    if ! "$build/bin/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -max_len="$max_len" "$@" \
        -artifact_prefix="$work/$name-" "$work/$name" "$work/seeds/$kind" >"$log" 2>&1; then
        cat "$log"
        echo "fuzz_$name: finding; see the artifact in $work" >&2
        exit 1
    fi
    grep -E "^(stat::number_of_executed_units|Done)" "$log" || tail -n 3 "$log"
    grep -E "^#[0-9]+" "$log" | tail -n 1
}

fuzz_one xml xml_reader 65536
fuzz_one json json_reader 65536
fuzz_one text atom_text 65536
fuzz_one xml vexiltool_show 65536
# A walk is at most 48 steps of a few bytes each. Each walk ends by counting the host
# objects and blocks left over; libFuzzer's own leak search is off, because the symbols a
# walk interns stay for the life of the process, which sets the search off after most
# inputs and halves the run.
fuzz_one walk patcher 512 -detect_leaks=0
