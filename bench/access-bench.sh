#!/usr/bin/env bash
# A whole run from an Access folder against the same run on MariaDB.
#
#   bench/access-bench.sh [RUNS]
#
# Writes the large sample school as a folder of Access databases and loads
# the same school into a database of its own, then runs the bridge's whole
# extraction (run: every table, then the attendance through the cache) RUNS
# times (default 3) on each, alternating, every run into a fresh import
# folder so that the attendance cache starts empty each time. Prints the
# median wall time of both and their ratio (Access / MariaDB).
#
# The server comes from scripts/mariadb.sh: source DIR/env first, or set
# QVX_DB_DIR to DIR. QVX_BRIDGE names the program (default build/quorvex-bridge),
# QVX_BENCH_DB the database (default qvx_bench); QVX_BENCH_KEEP=1 reuses a
# database loaded before.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
runs=${1:-3}

bench_setup access-bench
bench_school large "${QVX_BENCH_DB:-qvx_bench}"
password=bench-secret
"$bench_root/scripts/make-access-school.sh" large "$work/school" "$password"

run_access() {
  "$bridge" run --path="$1" --masterfolder="$work/school" --pwd="$password" --school=12 \
    >"$1.out" 2>&1
}
run_mariadb() {
  "$bridge" run --path="$1" --dsn="$dsn" --user="$QVX_DB_USER" --pwd="$QVX_DB_PASSWORD" \
    --school=12 >"$1.out" 2>&1
}
succeeded() { grep -q $'\tSucceeded\tSucceeded' "$1/BridgeStatus.tmp" 2>/dev/null; }

now() { date +%s.%N; }

# One untimed run of each warms the page cache and the server.
if ! { run_access "$work/warm-access" && succeeded "$work/warm-access"; }; then
  echo "access-bench: the Access run failed:" >&2
  tail -5 "$work/warm-access.out" >&2
  exit 1
fi
if ! { run_mariadb "$work/warm-mariadb" && succeeded "$work/warm-mariadb"; }; then
  echo "access-bench: the MariaDB run failed:" >&2
  tail -5 "$work/warm-mariadb.out" >&2
  exit 1
fi
rm -rf "$work"/warm-*

: >"$work/access.times"
: >"$work/mariadb.times"
for i in $(seq 1 "$runs"); do
  t0=$(now)
  run_access "$work/access$i" || true
  t1=$(now)
  run_mariadb "$work/mariadb$i" || true
  t2=$(now)
  if ! succeeded "$work/access$i" || ! succeeded "$work/mariadb$i"; then
    echo "access-bench: run $i failed" >&2
    exit 1
  fi
  awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}' >>"$work/access.times"
  awk -v a="$t1" -v b="$t2" 'BEGIN {print b - a}' >>"$work/mariadb.times"
  printf 'run %d: Access %.2f s, MariaDB %.2f s\n' "$i" "$(tail -1 "$work/access.times")" \
    "$(tail -1 "$work/mariadb.times")"
  rm -rf "$work/access$i" "$work/mariadb$i"
done

a=$(median <"$work/access.times")
m=$(median <"$work/mariadb.times")
printf 'median run from Access:  %.2f s\n' "$a"
printf 'median run from MariaDB: %.2f s\n' "$m"
printf 'ratio Access/MariaDB:    %.2f\n' "$(awk -v a="$a" -v m="$m" 'BEGIN {print a / m}')"
