#!/usr/bin/env bash
# Runs the examples of the README's vexiltool section and checks that each prints what
# the README shows. In that section a line "    $ COMMAND" is run (build/bin standing for
# the folder of the vexiltool given, in a fresh folder holding a copy of examples/), and
# the indented lines after it, up to a blank line or the next command, are its expected
# output and errors; a line holding only "..." ends the comparison of that output.
#   readme.sh VEXILTOOL
set -uo pipefail
if [ $# -ne 1 ]; then
    echo "usage: readme.sh VEXILTOOL" >&2
    exit 2
fi
bin=$(cd "$(dirname "$1")" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples" "$work/"
mkdir -p "$work/build"
ln -s "$bin" "$work/build/bin"

section=$(sed -n '/^## vexiltool/,/^## /p' "$root/README.md")
failed=0
command=""
expected=""
check() {
    [ -z "$command" ] && return
    local got
    got=$(cd "$work" && eval "$command" 2>&1)
    local want=$expected
    # Lines from one that holds only "..." on are left out, on both sides.
    local shown
    shown=$(printf '%s\n' "$want" | grep -n -m1 -E '^ *\.\.\.$' | cut -d: -f1)
    if [ -n "$shown" ]; then
        want=$(printf '%s\n' "$want" | head -n $((shown - 1)))
        got=$(printf '%s\n' "$got" | head -n $((shown - 1)))
    fi
    if [ "$got" != "$want" ]; then
        echo "README example: $command"
        diff <(printf '%s\n' "$want") <(printf '%s\n' "$got")
        failed=1
    fi
}
while IFS= read -r line; do
    if [[ $line == '    $ '* ]]; then
        check
        command=${line#    \$ }
        expected=""
    elif [[ -n $command && $line == '    '* ]]; then
        expected+=${expected:+$'\n'}${line#    }
    else
        check
        command=""
        expected=""
    fi
done <<<"$section"
check
exit $failed
