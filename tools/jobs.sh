#!/usr/bin/env bash
# Parallel build jobs: all cores, at most 8, so small machines stay responsive and big
# ones do not run out of memory under the sanitizers.
n=$(nproc 2>/dev/null || echo 2)
[ "$n" -gt 8 ] && n=8
echo "$n"
