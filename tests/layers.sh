#!/usr/bin/env bash
# The include rules between the layers and the plug-in's subsystems: the host knows no
# plug-in, and inside the plug-in each subsystem includes only those below it: frame at
# the bottom (the record, the symbols, the seam to the windows), then registry, presets,
# and persist and windows beside each other; the life cycle (life/) above them all calls
# each, and nothing includes it but the plug-in's entry and programs outside the plug-in.
#   layers.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
failed=0
# refuse FOLDER PATTERN: no file below FOLDER includes a header matching PATTERN.
refuse() {
    local found
    found=$(grep -rnE "^#include \"$2" --include='*.cpp' --include='*.h' "$1")
    if [ -n "$found" ]; then
        echo "$1 must not include $2:" >&2
        echo "$found" >&2
        failed=1
    fi
}
refuse vexilstorage/frame '(registry|presets|persist|windows|life)/'
refuse vexilstorage/registry '(presets|persist|windows|life)/'
refuse vexilstorage/presets '(persist|windows|life)/'
refuse vexilstorage/persist '(windows|life)/'
refuse vexilstorage/windows '(persist|life)/'
if grep -rqi vexilstorage host; then
    echo "host names the plug-in:" >&2
    grep -rni vexilstorage host >&2
    failed=1
fi
exit $failed
