#!/usr/bin/env bash
# Builds zev with the plug-ins and runs the example patcher with its script.
#   ./demo.sh                    prints what the script does
#   ./demo.sh --serve [[ADDR:]PORT]  the same patcher after the script, in a web page at the
#                                address it prints (port 0, the default, picks a free one)
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_TESTS=OFF >/dev/null
ninja -C build -j"$(tools/jobs.sh)" zev
if [ "${1:-}" = "--serve" ]; then
  exec build/bin/zev --serve "${2:-0}" examples/demo.json examples/demo.zev
fi
exec build/bin/zev examples/demo.json examples/demo.zev
