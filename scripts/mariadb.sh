#!/usr/bin/env bash
# Starts or stops a throwaway MariaDB server in a folder of its own.
#
#   scripts/mariadb.sh start DIR   creates DIR, starts the server on a unix socket
#                                  (no TCP), creates the databases and users and
#                                  writes DIR/odbc.ini and DIR/env
#   scripts/mariadb.sh stop DIR    stops the server started in DIR
#
# DIR/env exports what the tests and tools need:
#   ODBCINI             the odbc.ini holding the data source QuorvexTest
#   QVX_DSN             QuorvexTest (database qvx, the sample school)
#   QVX_DB_SOCKET       the server's socket
#   QVX_DB_NAME         qvx
#   QVX_DB_USER / QVX_DB_PASSWORD         a read-only account on qvx
#   QVX_DB_ADMIN_USER / QVX_DB_ADMIN_PASSWORD  an account with every right
#                       (tests create their own databases with it and append
#                       their own data source sections to $ODBCINI)
#   QVX_DB_CLIENT       a mariadb client command line for the admin account
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

stop_server() {
  local pidfile="$dir/mysqld.pid"
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$pidfile"
}

case "$cmd" in
  start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    stop_server
    rm -rf "$dir/data"
    mariadb-install-db --no-defaults --user=root --datadir="$dir/data" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1
    # The server's temporary files stay in its own folder: a shared /tmp
    # may be cleaned beneath it while it runs.
    mkdir -p "$dir/tmp"
    mariadbd --no-defaults --user=root --datadir="$dir/data" --socket="$dir/mysql.sock" \
      --tmpdir="$dir/tmp" --skip-networking --pid-file="$dir/mysqld.pid" --log-error="$dir/mysqld.err" \
      --innodb-buffer-pool-size=512M --innodb-flush-log-at-trx-commit=0 \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
      >/dev/null 2>&1 &
    for _ in $(seq 1 300); do
      if [ -S "$dir/mysql.sock" ] && mariadb --no-defaults --socket="$dir/mysql.sock" -uroot -e 'select 1' >/dev/null 2>&1; then
        break
      fi
      sleep 0.1
    done
    if ! mariadb --no-defaults --socket="$dir/mysql.sock" -uroot -e 'select 1' >/dev/null 2>&1; then
      echo "mariadb.sh: the server did not start; see $dir/mysqld.err" >&2
      cat "$dir/mysqld.err" >&2 || true
      exit 1
    fi
    mariadb --no-defaults --socket="$dir/mysql.sock" -uroot <<'SQL'
CREATE DATABASE IF NOT EXISTS qvx CHARACTER SET utf8mb4;
CREATE USER IF NOT EXISTS 'qvx_admin'@'localhost' IDENTIFIED BY 'admin-Pw1';
GRANT ALL PRIVILEGES ON *.* TO 'qvx_admin'@'localhost' WITH GRANT OPTION;
CREATE USER IF NOT EXISTS 'qvx_reader'@'localhost' IDENTIFIED BY 'reader-Pw1';
GRANT SELECT ON qvx.* TO 'qvx_reader'@'localhost';
FLUSH PRIVILEGES;
SQL
    cat >"$dir/odbc.ini" <<INI
[QuorvexTest]
Driver=MariaDB Unicode
Socket=$dir/mysql.sock
Database=qvx
INI
    cat >"$dir/env" <<ENV
export QVX_DB_DIR='$dir'
export ODBCINI='$dir/odbc.ini'
export QVX_DSN='QuorvexTest'
export QVX_DB_SOCKET='$dir/mysql.sock'
export QVX_DB_NAME='qvx'
export QVX_DB_USER='qvx_reader'
export QVX_DB_PASSWORD='reader-Pw1'
export QVX_DB_ADMIN_USER='qvx_admin'
export QVX_DB_ADMIN_PASSWORD='admin-Pw1'
export QVX_DB_CLIENT='mariadb --no-defaults --socket=$dir/mysql.sock -uqvx_admin -padmin-Pw1'
ENV
    echo "mariadb.sh: server running in $dir (source $dir/env)"
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
