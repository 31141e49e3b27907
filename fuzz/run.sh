#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) and runs each for SECONDS seconds, seeded with files the writers make.
# A finding stops the run with its report and a nonzero status.
#   fuzz/run.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${ZEV_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_FUZZ=ON \
    -DZEV_TESTS=OFF >/dev/null
if ! ninja -C "$build" -j"$(tools/jobs.sh)" fuzz_xml_reader fuzz_json_reader fuzz_atom_text \
        fuzz_vexiltool_show fuzz_seeds \
        >"$build/fuzz-build.log" 2>&1; then
    cat "$build/fuzz-build.log"
    exit 1
fi

# Allocations beyond 512 MB fail here as they would on a machine short of memory.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=512
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/fuzz/ubsan.supp

work="$build/fuzz-corpus"
rm -rf "$work/seeds"
mkdir -p "$work/seeds/xml" "$work/seeds/json" "$work/seeds/text"
"$build/bin/fuzz_seeds" "$work/seeds/xml" "$work/seeds/json" "$work/seeds/text"

for target in xml:xml_reader json:json_reader text:atom_text xml:vexiltool_show; do
    kind=${target%%:*}
    name=${target#*:}
    mkdir -p "$work/$name"
    echo "fuzzing $name for $seconds s"
    log="$work/$name.log"
    if ! "$build/bin/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 \
        -artifact_prefix="$work/$name-" "$work/$name" "$work/seeds/$kind" >"$log" 2>&1; then
        cat "$log"
        echo "fuzz_$name: finding; see the artifact in $work" >&2
        exit 1
    fi
    grep -E "^(stat::number_of_executed_units|Done)" "$log" || tail -n 3 "$log"
done
