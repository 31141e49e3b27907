#!/usr/bin/env bash
# Runs one zev scenario: `ZEV NAME.json NAME.zev` in this folder. Standard output must
# equal NAME.out; standard error must equal NAME.err when that file exists (else it is
# shown but not compared); the exit status must be the number in NAME.status, else 0.
# A mismatch shows a diff and fails.
set -uo pipefail
if [ $# -ne 2 ]; then
    echo "usage: run.sh ZEV NAME" >&2
    exit 2
fi
zev=$1
case $zev in
    /*) ;;
    */*) zev=$(pwd)/$zev ;;
esac
name=$2
cd "$(dirname "$0")"
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

"$zev" "$name.json" "$name.zev" >"$out" 2>"$err" </dev/null
status=$?
expected_status=0
[ -f "$name.status" ] && expected_status=$(tr -d '[:space:]' <"$name.status")

failed=0
if ! diff -u --label "$name.out (expected)" --label "$name.out (zev)" "$name.out" "$out"; then
    failed=1
fi
if [ -f "$name.err" ]; then
    if ! diff -u --label "$name.err (expected)" --label "$name.err (zev)" "$name.err" "$err"; then
        failed=1
    fi
elif [ -s "$err" ]; then
    echo "--- standard error of $name:"
    cat "$err"
fi
if [ "$status" != "$expected_status" ]; then
    echo "$name: exit status $status, expected $expected_status"
    failed=1
fi
exit $failed
