#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (float casts
# out of range included) and runs the unit tests, the zev scenarios, the check of what
# the plug-ins export, the web view in headless chromium (its npm packages installed into
# the build folder), OSC with liblo's own tools and the prompt under tmux. A sanitizer report or a leak fails the run.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEV_SANITIZE=ON >/dev/null
ninja -C build-test -j"$(tools/jobs.sh)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j"$(tools/jobs.sh)"
