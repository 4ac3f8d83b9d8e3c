#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on loopback for the tests, started once per test run.
#   tools/pg-test-cluster.sh start ENV_FILE   initdb + start; writes PGHOST/PGPORT/PGUSER/PGDATABASE
#                                             and ZOR_PG_DIR to ENV_FILE (shell "export" lines)
#   tools/pg-test-cluster.sh stop ENV_FILE    stops the cluster named in ENV_FILE and removes it
# Runs as root (CI) through the postgres user, or as an ordinary user directly. Trust
# authentication on 127.0.0.1 only: this cluster is for tests, never for data.
set -euo pipefail
cmd="${1:-}"; env_file="${2:-}"
if [ -z "$cmd" ] || [ -z "$env_file" ]; then
  echo "usage: $0 start|stop ENV_FILE" >&2; exit 2
fi

pg_bin=""
for d in /usr/lib/postgresql/*/bin; do [ -x "$d/initdb" ] && pg_bin="$d"; done
if [ -z "$pg_bin" ]; then
  if [ -x "$(command -v initdb || true)" ]; then pg_bin="$(dirname "$(command -v initdb)")"; fi
fi

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && runuser -u postgres -- "$@")
  else
    (cd / && "$@")
  fi
}

stop_cluster() {
  local dir="$1"
  [ -n "$dir" ] && [ -d "$dir" ] || return 0
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_pg "$pg_bin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
      as_pg "$pg_bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "$cmd" in
  start)
    if [ -z "$pg_bin" ]; then echo "pg-test-cluster: PostgreSQL server programs not found" >&2; exit 1; fi
    # A cluster left behind by a killed run is stopped first.
    if [ -f "$env_file" ]; then
      old_dir="$(sed -n 's/^export ZOR_PG_DIR=//p' "$env_file" | tr -d "'")"
      stop_cluster "$old_dir"
      rm -f "$env_file"
    fi
    dir="$(mktemp -d /tmp/zorpg.XXXXXX)"   # short: the socket path must stay under ~107 bytes
    chmod 0755 "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$dir"; fi
    trap 'stop_cluster "$dir"' ERR
    as_pg "$pg_bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; false; }
    started=""
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
      port=$(( 20000 + (RANDOM % 20000) ))
      if as_pg "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
           -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c DateStyle='ISO, MDY' -c TimeZone=UTC -c max_connections=200" \
           start >/dev/null 2>&1; then
        started=1; break
      fi
    done
    if [ -z "$started" ]; then cat "$dir/server.log" >&2 || true; false; fi
    trap - ERR
    tmp="$env_file.tmp"
    {
      echo "export PGHOST=127.0.0.1"
      echo "export PGPORT=$port"
      echo "export PGUSER=postgres"
      echo "export PGDATABASE=postgres"
      echo "export ZOR_PG_DIR='$dir'"
    } >"$tmp"
    mv "$tmp" "$env_file"
    echo "pg-test-cluster: started on 127.0.0.1:$port ($dir)"
    ;;
  stop)
    if [ -f "$env_file" ]; then
      dir="$(sed -n 's/^export ZOR_PG_DIR=//p' "$env_file" | tr -d "'")"
      stop_cluster "$dir"
      rm -f "$env_file"
      echo "pg-test-cluster: stopped"
    fi
    ;;
  *) echo "usage: $0 start|stop ENV_FILE" >&2; exit 2 ;;
esac
