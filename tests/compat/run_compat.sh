#!/usr/bin/env bash
# Runs compat.test.mjs against the backend named by PAWLANE_BACKEND_ENV with the official
# JavaScript client, installed by `npm ci` into <cache dir> (reused while the lock file is
# unchanged).
#   run_compat.sh <cache dir>
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CACHE=${1:?usage: run_compat.sh <cache dir>}
mkdir -p "$CACHE"
CACHE=$(cd "$CACHE" && pwd)

skip() {
  if [ "${CI:-}" = "true" ]; then
    echo "FAILED: backend compatibility suite cannot run: $*" >&2
    exit 1
  fi
  echo "SKIPPED: backend compatibility suite cannot run: $*" >&2
  exit 77
}

command -v node >/dev/null || skip "node is not installed (apt-get install nodejs npm)"
command -v npm >/dev/null || skip "npm is not installed (apt-get install npm)"
major=$(node -p 'process.versions.node.split(".")[0]')
[ "$major" -ge 18 ] || skip "node $major is too old (18 or later needed)"
[ -f "${PAWLANE_BACKEND_ENV:-}" ] || skip "no local backend (PAWLANE_BACKEND_ENV)"

stamp=$(cat "$HERE/package.json" "$HERE/package-lock.json" | sha256sum | cut -d' ' -f1)
if [ "$(cat "$CACHE/.installed" 2>/dev/null || true)" != "$stamp" ]; then
  rm -rf "${CACHE:?}"/* "$CACHE"/.installed
  cp "$HERE/package.json" "$HERE/package-lock.json" "$CACHE/"
  if ! (cd "$CACHE" && timeout 300 npm ci --prefer-offline --fetch-retries=1 --no-audit --no-fund --ignore-scripts --loglevel=error); then
    rm -rf "${CACHE:?}"/*
    skip "npm ci could not install the client (is the npm registry reachable?)"
  fi
  echo "$stamp" >"$CACHE/.installed"
fi

COMPAT_MODULES="$CACHE/node_modules" exec node --test "$HERE/compat.test.mjs"
