#!/usr/bin/env bash
# Each plug-in exports its entry and, when it has one, its property resource: nothing
# else, so that plug-ins loaded into one process cannot collide.
#   plugin_exports.sh PLUGIN.so...
set -uo pipefail
failed=0
for lib in "$@"; do
    extra=$(nm -D --defined-only "$lib" | awk '{print $NF}' | grep -vxE 'main|Q77OBJECTPROPERTIES')
    if ! nm -D --defined-only "$lib" | awk '{print $NF}' | grep -qx main; then
        echo "$lib: no main" >&2
        failed=1
    fi
    if [ -n "$extra" ]; then
        echo "$lib exports $(echo "$extra" | wc -l) more symbols, among them:" >&2
        echo "$extra" | head -n 5 >&2
        failed=1
    fi
done
exit $failed
