#!/usr/bin/env bash
# The web page's benchmark in Debian's chromium: run.sh [ZEV [OUT]]. ZEV defaults to the
# release build's zev (build-rel/bin/zev), OUT to build-rel/web-bench, where the npm
# packages of the browser tests are installed (once) and the figures are written.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
zev=$(realpath "${1:-$root/build-rel/bin/zev}")
out=${2:-$root/build-rel/web-bench}
mkdir -p "$out"
out=$(realpath "$out")
cp "$root"/tests/web/package.json "$root"/tests/web/package-lock.json "$root"/tests/web/browser.mjs "$root"/tests/web/chromium.mjs \
   "$root"/tests/web/zev_server.mjs "$here"/bench_page.mjs "$out"/
cd "$out"
if ! cmp -s package-lock.json node_modules/.zev-installed-lock 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
  cp package-lock.json node_modules/.zev-installed-lock
fi
export CHROMIUM=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
export ZEV=$zev
exec node bench_page.mjs "${@:3}"
