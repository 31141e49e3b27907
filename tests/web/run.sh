#!/usr/bin/env bash
# Runs the web view's tests: run.sh ZEV OUT. The tests' npm packages are installed into
# OUT (from package-lock.json, once), screenshots land in OUT/screenshots. Chromium is
# Debian's, found on PATH unless CHROMIUM names it.
set -euo pipefail
zev=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out/screenshots"
cp "$here"/package.json "$here"/package-lock.json "$here"/*.mjs "$out"/
cd "$out"
# Installed again only when the lock file changed since the last install.
if ! cmp -s package-lock.json node_modules/.zev-installed-lock 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
  cp package-lock.json node_modules/.zev-installed-lock
fi
export CHROMIUM=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
export ZEV=$zev ZEV_EXAMPLES=$here/../../examples ZEV_SHOTS=$out/screenshots
tests=("${@:3}")
[ ${#tests[@]} -eq 0 ] && tests=(*.test.mjs)
exec node --test --test-reporter=spec "${tests[@]}"
