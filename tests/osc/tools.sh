#!/usr/bin/env bash
# zev --osc with liblo's own tools: oscsend sends, oscdump subscribes and prints the
# change stream. A recall, an interpolation and a fade must show in the stream with the
# values the plug-in gives, each once per turn; a message zev cannot run is said on its
# error stream (oscsend does not listen for the answer). Usage: tools.sh ZEV
set -uo pipefail
zev=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
zev_pid= dump_pid=
cleanup() {
    [ -n "$dump_pid" ] && kill "$dump_pid" 2>/dev/null
    [ -n "$zev_pid" ] && kill "$zev_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "tools.sh: $*" >&2
    echo "--- oscdump:" >&2; cat "$work/dump" >&2
    echo "--- zev's standard error:" >&2; cat "$work/err" >&2
    exit 1
}

"$zev" --osc 0 "$here/osc.json" /dev/null >"$work/out" 2>"$work/err" &
zev_pid=$!
for _ in $(seq 100); do grep -q '^osc udp://' "$work/out" && break; sleep 0.05; done
port=$(sed -n 's|^osc udp://127.0.0.1:\([0-9]*\)/$|\1|p' "$work/out")
[ -n "$port" ] || fail "no osc line"

# A free port for oscdump: the kernel picks one, which is then let go.
dump_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
oscdump -L "$dump_port" >"$work/dump" &
dump_pid=$!
sleep 0.3

send() { oscsend localhost "$port" "$@" || fail "oscsend $*"; sleep 0.15; }
send /freq f 100
send /presets/store i 1
send /freq f 300
send /presets/store i 2
send /zev/subscribe i "$dump_port"
send /presets/recall i 1
send /presets/recall iif 1 2 0.25
send /presets/fade_to iif 1 2 0.5
sleep 1
send /nothing i 1
sleep 0.3

# oscdump prints "TIME /freq f 150.000000", a bundle's messages each on a line of its own.
cut -d' ' -f2- "$work/dump" >"$work/stream"
grep -q '^/freq f 300.000000$' "$work/stream" || fail "no state on subscribing"
grep -q '^/presets/slots ii 1 2$' "$work/stream" || fail "no slot table"
grep -q '^/freq f 150.000000$' "$work/stream" || fail "no interpolated value"
grep -q '^/presets/current iif 1 2 0.250000$' "$work/stream" || fail "no interpolated position"
[ "$(grep '^/presets/current' "$work/stream" | tail -1)" = "/presets/current i 2" ] || fail "the fade did not end at slot 2"
# From the recall of 1 on: 100, 150, then the fade's steps from 100 to 300, at most one
# a step (25 in 0.5 s, with the first and the last).
steps=$(sed -n '/^\/freq f 150.000000$/,$p' "$work/stream" | grep -c '^/freq f')
[ "$steps" -ge 3 ] && [ "$steps" -le 28 ] || fail "$steps fade values"
[ "$(grep '^/freq f' "$work/stream" | tail -1)" = "/freq f 300.000000" ] || fail "the fade did not end at 300"
grep -q 'zev: osc: 127.0.0.1:[0-9]* /nothing: no box at /nothing' "$work/err" || fail "no word of /nothing"

kill -TERM "$zev_pid"
wait "$zev_pid"
status=$?
zev_pid=
[ "$status" = 0 ] || fail "exit status $status"
echo "tools.sh: oscsend and oscdump agree"
