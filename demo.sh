#!/usr/bin/env bash
# Builds zev with the plug-ins and runs the example patcher with its script.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_TESTS=OFF >/dev/null
ninja -C build -j"$(tools/jobs.sh)" zev
exec build/bin/zev examples/demo.json examples/demo.zev
