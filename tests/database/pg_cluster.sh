#!/bin/sh
# Starts or stops a throwaway PostgreSQL cluster for the database tests:
#   pg_cluster.sh start|stop DIR
# and stops its server for a while and starts it again on the same data,
# as a server restart does (ending every connection):
#   pg_cluster.sh halt|resume DIR
# The server listens only on a Unix socket in DIR/sock (or, when that path
# is too long for a socket, in a folder under /tmp); DIR/socket-dir names
# it. The user postgres logs in without a password; every other user by
# password (SCOTT/TIGER).
set -eu
command=$1
dir=$2
bin=${MARQ_PG_BIN:-/usr/lib/postgresql/15/bin}

as_postgres() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

serve() {
  as_postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-k $1 -c listen_addresses='' -c fsync=off -c max_connections=200" start >/dev/null
}

case "$command" in
halt)
  as_postgres "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
resume)
  serve "$(cat "$dir/socket-dir")"
  ;;
start)
  if [ -f "$dir/data/postmaster.pid" ] && as_postgres "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    exit 0
  fi
  rm -rf "$dir"
  sock="$dir/sock"
  if [ ${#sock} -gt 90 ]; then
    sock=/tmp/marq-pg-$(printf %s "$dir" | md5sum | cut -c1-12)
    rm -rf "$sock"
  fi
  mkdir -p "$dir" "$sock"
  printf %s "$sock" >"$dir/socket-dir"
  if [ "$(id -u)" = 0 ]; then chown -R postgres "$dir" "$sock"; fi
  as_postgres "$bin/initdb" -A trust -E UTF8 --no-sync -D "$dir/data" >"$dir/initdb.log" 2>&1
  cat >"$dir/data/pg_hba.conf" <<HBA
local all postgres trust
local all all scram-sha-256
HBA
  serve "$sock"
  as_postgres psql -q -h "$sock" -U postgres -d postgres \
    -c "CREATE ROLE \"SCOTT\" LOGIN PASSWORD 'TIGER'" \
    -c "CREATE ROLE \"BRACE\" LOGIN PASSWORD 'a;b}c{=d'" >/dev/null
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_postgres "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/socket-dir" ]; then rm -rf "$(cat "$dir/socket-dir")"; fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop|halt|resume DIR" >&2
  exit 2
  ;;
esac
