#!/usr/bin/env bash
# Throw-away PostgreSQL cluster + dev gateway for development and the backend tests.
#
#   backend.sh start <statedir>        start both, write <statedir>/env
#   backend.sh stop <statedir>         stop both, remove the cluster
#   backend.sh run                     start in a temp dir, print the variables, Ctrl+C stops
#   backend.sh exec <statedir> cmd...  run cmd with PAWLANE_BACKEND_ENV=<statedir>/env, or
#                                      report the tests skipped (exit 77) when there is no backend
#
# The gateway binary is $PAWLANE_GATEWAY, else the newest build*/backend/local/pawlane-gateway.
# Without PostgreSQL or the gateway, `start` fails when CI=true and otherwise only warns,
# so a developer without PostgreSQL still gets a green `make test`.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
STRICT=${STRICT:-}
[ "${CI:-}" = "true" ] && STRICT=1

die() { echo "backend: $*" >&2; exit 1; }

unavailable() {
  if [ -n "$STRICT" ]; then
    echo "FAILED: local backend unavailable: $*" >&2
    exit 1
  fi
  echo "SKIPPED: local backend unavailable: $* (backend tests are skipped)" >&2
  exit 0
}

pg_bin() {
  if command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
    dirname "$(command -v initdb)"
    return
  fi
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$d" ] && [ -x "$d/initdb" ] && echo "$d"
}

find_gateway() {
  if [ -n "${PAWLANE_GATEWAY:-}" ]; then
    [ -x "$PAWLANE_GATEWAY" ] && echo "$PAWLANE_GATEWAY"
    return
  fi
  ls -t "$ROOT"/build*/backend/local/pawlane-gateway 2>/dev/null | head -n 1
}

# PostgreSQL refuses to run as root: then the cluster belongs to the postgres system user.
as_pg() {
  if [ "$(id -u)" -ne 0 ]; then
    "$@"
  elif command -v runuser >/dev/null; then
    runuser -u postgres -- "$@"
  else
    setpriv --reuid=postgres --regid=postgres --init-groups -- "$@"
  fi
}

free_port() {
  local p
  for _ in $(seq 100); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

random_hex() { od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'; }

start() {
  local state=$1
  mkdir -p "$state"
  state=$(cd "$state" && pwd)
  stop "$state" 2>/dev/null || true

  local bin gateway
  bin=$(pg_bin) || true
  [ -n "$bin" ] || unavailable "PostgreSQL (initdb, pg_ctl) not found"
  gateway=$(find_gateway) || true
  [ -n "$gateway" ] || unavailable "gateway binary not built (target pawlane-gateway)"
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    unavailable "running as root and there is no postgres system user"
  fi

  # The data folder lives under /tmp so the postgres user can reach it wherever
  # the state folder is.
  local pgroot password port dburl
  pgroot=$(mktemp -d /tmp/pawlane-pg.XXXXXX)
  echo "$pgroot" >"$state/pgroot"
  password=$(random_hex 16)
  printf '%s\n' "$password" >"$pgroot/pwfile"
  [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$pgroot"
  chmod 700 "$pgroot"

  if ! as_pg "$bin/initdb" -D "$pgroot/data" -U postgres --pwfile="$pgroot/pwfile" \
      --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C -N \
      >"$state/initdb.log" 2>&1; then
    cat "$state/initdb.log" >&2
    stop "$state"
    unavailable "initdb failed"
  fi
  rm -f "$pgroot/pwfile"

  local started=
  for _ in 1 2 3 4 5; do
    port=$(free_port) || break
    if as_pg "$bin/pg_ctl" -D "$pgroot/data" -l "$pgroot/postgres.log" -w -t 30 -s \
        -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$pgroot \
            -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start \
        >/dev/null 2>&1; then
      started=1
      break
    fi
  done
  if [ -z "$started" ]; then
    as_pg cat "$pgroot/postgres.log" >&2 || true
    stop "$state"
    unavailable "PostgreSQL did not start"
  fi

  dburl="postgresql://postgres:$password@127.0.0.1:$port/postgres"
  if ! PGCONNECT_TIMEOUT=10 PGOPTIONS="-c client_min_messages=warning" psql "$dburl" -X -q -v ON_ERROR_STOP=1 \
      -f "$ROOT/backend/local/auth_stub.sql" -f "$ROOT/backend/schema.sql" \
      >"$state/schema.log" 2>&1; then
    cat "$state/schema.log" >&2
    stop "$state"
    die "applying the schema failed"
  fi

  rm -f "$state/gateway.ready"
  PAWLANE_DATABASE_URL="$dburl" PAWLANE_JWT_SECRET=$(random_hex 32) \
    setsid "$gateway" --listen 127.0.0.1 --port 0 --ready-file "$state/gateway.ready" \
    </dev/null >"$state/gateway.log" 2>&1 &
  echo $! >"$state/gateway.pid"

  for _ in $(seq 100); do
    [ -f "$state/gateway.ready" ] && break
    kill -0 "$(cat "$state/gateway.pid")" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$state/gateway.ready" ]; then
    cat "$state/gateway.log" >&2
    stop "$state"
    unavailable "the gateway did not start"
  fi

  local url key secret
  url=$(sed -n 's/^PAWLANE_SUPABASE_URL=//p' "$state/gateway.ready")
  key=$(sed -n 's/^PAWLANE_SUPABASE_KEY=//p' "$state/gateway.ready")
  secret=$(sed -n 's/^PAWLANE_JWT_SECRET=//p' "$state/gateway.ready")
  if ! curl -fsS -m 5 "$url/_test/health" >/dev/null; then
    stop "$state"
    unavailable "the gateway does not answer"
  fi
  # Test suites sign in hundreds of times from one address within minutes; the hosted
  # limits stay on for everyone else, and the tests of those limits set them again.
  if [ "${PAWLANE_BACKEND_LIMITS:-}" = "relaxed" ]; then
    curl -fsS -m 5 -X POST -H 'Content-Type: application/json' "$url/_test/config" \
      -d '{"email_send_interval":0,"verify_rate_limit":1000000,"refresh_rate_limit":1000000}' >/dev/null
  fi

  umask 077
  cat >"$state/env.tmp" <<EOF
PAWLANE_SUPABASE_URL=$url
PAWLANE_SUPABASE_KEY=$key
PAWLANE_DATABASE_URL=$dburl
PAWLANE_JWT_SECRET=$secret
EOF
  mv "$state/env.tmp" "$state/env"
  echo "backend: PostgreSQL on 127.0.0.1:$port, gateway on $url (state in $state)"
}

stop() {
  local state=$1
  [ -d "$state" ] || return 0
  if [ -f "$state/gateway.pid" ]; then
    local pid
    pid=$(cat "$state/gateway.pid")
    # Only our own gateway: the pid may have been reused since.
    if grep -q pawlane-gateway "/proc/$pid/cmdline" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      # A killed gateway may linger as a zombie, whose command line is empty.
      for _ in $(seq 50); do
        grep -q pawlane-gateway "/proc/$pid/cmdline" 2>/dev/null || break
        sleep 0.1
      done
      grep -q pawlane-gateway "/proc/$pid/cmdline" 2>/dev/null && kill -9 "$pid" 2>/dev/null
    fi
    rm -f "$state/gateway.pid"
  fi
  if [ -f "$state/pgroot" ]; then
    local pgroot bin
    pgroot=$(cat "$state/pgroot")
    bin=$(pg_bin) || true
    if [ -n "$bin" ] && [ -f "$pgroot/data/postmaster.pid" ]; then
      as_pg "$bin/pg_ctl" -D "$pgroot/data" -m immediate -w -s stop >/dev/null 2>&1 || true
    fi
    case "$pgroot" in /tmp/pawlane-pg.*) rm -rf "$pgroot" ;; esac
    rm -f "$state/pgroot"
  fi
  rm -f "$state/env" "$state/gateway.ready"
}

run() {
  local state
  state=$(mktemp -d /tmp/pawlane-backend.XXXXXX)
  trap 'stop "$state"; rm -rf "$state"' EXIT
  trap 'exit 0' INT TERM
  STRICT=1 start "$state"
  echo
  sed -n 's/^\(PAWLANE_SUPABASE_[A-Z]*=\)/export \1/p' "$state/env"
  echo
  echo "Backend running; press Ctrl+C to stop it."
  while true; do sleep 3600 & wait $!; done
}

run_tests() {
  local state=$1
  shift
  if [ -f "$state/env" ]; then
    PAWLANE_BACKEND_ENV="$state/env" exec "$@"
  fi
  if [ -n "$STRICT" ]; then
    echo "FAILED: no local backend running (see the backend_start output)" >&2
    exit 1
  fi
  echo "SKIPPED: no local backend running (see the backend_start output)" >&2
  exit 77
}

case "${1:-}" in
  start) [ $# -eq 2 ] || die "usage: $0 start <statedir>"; start "$2" ;;
  stop) [ $# -eq 2 ] || die "usage: $0 stop <statedir>"; stop "$2" ;;
  run) run ;;
  exec) [ $# -ge 3 ] || die "usage: $0 exec <statedir> <command>..."; shift; run_tests "$@" ;;
  *) die "usage: $0 start|stop <statedir> | run | exec <statedir> <command>..." ;;
esac
