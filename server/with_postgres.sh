#!/bin/sh
# Runs a program (the server's tests, the load program) against a throwaway PostgreSQL cluster: made in a temporary folder, reached
# only through a private Unix socket there, stopped and removed however the tests end.
# usage: with_postgres.sh PROGRAM [ARGS...]  (the program finds the cluster in COREFALL_TEST_DATABASE)
set -eu
PG_BIN=${COREFALL_PG_BIN:-/usr/lib/postgresql/15/bin}
if [ ! -x "$PG_BIN/initdb" ] || [ ! -x "$PG_BIN/pg_ctl" ]; then
  echo "server tests skipped: PostgreSQL 15 is not installed here (make deps installs the postgresql package)"
  exit 77
fi
program=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/corefall-pg.XXXXXX")
# initdb and postgres refuse to run as root: the cluster then belongs to the postgres user.
as_owner() { "$@"; }
if [ "$(id -u)" = 0 ]; then
  chown postgres "$dir"
  as_owner() { runuser -u postgres -- "$@"; }
fi
stop() {
  if [ -f "$dir/pg/postmaster.pid" ]; then
    (cd "$dir" && as_owner "$PG_BIN/pg_ctl" -D "$dir/pg" -w stop -m fast >/dev/null 2>&1) || true
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT TERM
cd "$dir"
as_owner "$PG_BIN/initdb" -D "$dir/pg" -A trust -U corefall >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log"; exit 1; }
# No TCP at all: the socket lives in the private folder.
as_owner "$PG_BIN/pg_ctl" -D "$dir/pg" -w -l "$dir/pg.log" -o "-k $dir -h ''" start >/dev/null || { cat "$dir/pg.log"; exit 1; }
cd - >/dev/null
export COREFALL_TEST_DATABASE="host=$dir user=corefall dbname=postgres"
status=0
"$program" "$@" || status=$?
[ $status = 0 ] || tail -n 20 "$dir/pg.log"
exit $status
