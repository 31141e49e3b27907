#!/usr/bin/env bash
# zev's prompt at a real terminal (tmux): an arrow key brings back the last line, Tab
# completes a box path and lists an object's messages, Ctrl-C cancels the line being
# typed, :quit and Ctrl-D close the patcher as a user would, and the history outlives
# the run.
# run.sh ZEV PATCHER
set -euo pipefail
zev=$(realpath "$1")
patcher=$(realpath "$2")
home=$(mktemp -d)
socket=zev-prompt-$$-1
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$home" 2>/dev/null || true' EXIT

fail() {
  echo "FAIL: $1" >&2
  echo "--- screen:" >&2
  tmux -L "$socket" capture-pane -p -t zev >&2 || true
  exit 1
}
screen() { tmux -L "$socket" capture-pane -p -t zev; }
keys() { tmux -L "$socket" send-keys -t zev "$@"; }
# Waits until the screen matches the pattern (extended regex) COUNT times.
wait_for() {
  local pattern=$1 count=${2:-1}
  for _ in $(seq 100); do
    [ "$(screen | grep -cE -- "$pattern" || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "no \"$pattern\" ($count times) on the screen"
}
start() {
  tmux -L "$socket" new-session -d -s zev -x 100 -y 30 "HOME=$home $zev $patcher; echo zev ended \$?; sleep 30"
  wait_for '^zev>'
}

start
keys ':print volume' Enter
wait_for '^volume = 0\.5$'
keys Up
wait_for '^zev> :print volume$' 2
keys Enter
wait_for '^volume = 0\.5$' 2
keys ':print osc::fr' Tab
wait_for '^zev> :print osc::freq ?$'
keys Enter
wait_for '^osc::freq = 440\.0$'
keys 'presets getc' Tab Tab
wait_for 'getclientlist +getcurrent'
keys C-u

# Ctrl-C drops the line being typed and gives a new prompt; zev goes on.
keys "presets savemode 3 ; presets writejson $home/saved.json" Enter
wait_for "^presets: write saved.json 1\$"
keys 'presets store 1' Enter
keys 'presets store 9' C-c
wait_for '^zev> presets store 9\^C$'
keys C-c
wait_for '^zev> \^C$'
keys 'presets getslotlist' Enter
wait_for '^presets: slotlist 1$'
# :quit closes the patcher as a user would: with savemode 3 the unsaved slot is written.
keys ':quit' Enter
wait_for '^zev ended 0$'
grep -q '"1"' "$home/saved.json" || fail "closing the patcher did not save the preset set"
grep -qx ':print volume' "$home/.zev_history" || fail "the history file lacks the line"
grep -qx 'presets getslotlist' "$home/.zev_history" || fail "the history file lacks the last lines"
! grep -q 'store 9' "$home/.zev_history" || fail "the cancelled line went into the history"
tmux -L "$socket" kill-server 2>/dev/null || true

# A new run (on a server of its own) brings back the last line of the one before.
socket=zev-prompt-$$-2
start
keys Up
wait_for '^zev> :quit$'
keys C-u C-d
wait_for '^zev ended 0$'
echo "1 passed, 0 failed"
