#!/usr/bin/env bash
# The include rules between the layers and the plug-in's subsystems: the host knows no
# plug-in, and inside the plug-in each subsystem includes only those below it
# (windows and persist over presets over registry over frame). The frame's life cycle
# calls the subsystems' start-up and destruction steps, so frame/ may include them.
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
refuse vexilstorage/registry '(presets|persist|windows)/'
refuse vexilstorage/presets '(persist|windows)/'
refuse vexilstorage/persist 'windows/'
refuse vexilstorage/frame 'windows/'
refuse vexilstorage/windows 'persist/'
if grep -rqw vexilstorage --include='*.cpp' host/src; then
    echo "host/src names the plug-in:" >&2
    grep -rnw vexilstorage --include='*.cpp' host/src >&2
    failed=1
fi
exit $failed
