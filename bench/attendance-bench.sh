#!/usr/bin/env bash
# Attendance cache speed: a first attendance run, a rerun with no change, and
# sqlite3 importing the same rows.
#
#   bench/attendance-bench.sh [PAIRS] [PRESET]
#
# Loads a sample school (PRESET, default large: a whole school year of daily
# and period attendance) into a database of its own. Then PAIRS times
# (default 5), in alternating order:
#   - the bridge's attendance export (run --att) into a fresh import folder,
#     which reads every row of the year into the attendance cache and sends
#     it, followed by a rerun on the same folder, which re-reads the overlap
#     and sends nothing;
#   - the reference: the sqlite3 shell creating a new database with the
#     cache's own tables, keys and indexes and importing the same rows (taken
#     once from a first cache, as CSV) in one transaction.
# Prints per pair and as medians: cached rows per second of the bridge's first
# run and of the reference, their paired ratio, the rerun's seconds and its
# share of the first run; wall seconds, the program's CPU and the server's CPU.
#
# The server comes from scripts/mariadb.sh: source DIR/env first, or set
# QVX_DB_DIR to DIR. QVX_BRIDGE names the program (default build/quorvex-bridge),
# QVX_BENCH_DB the database (default qvx_att_bench); QVX_BENCH_KEEP=1 reuses a
# database loaded before.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
runs=${1:-5}
preset=${2:-large}
bench_setup attendance-bench
command -v sqlite3 >/dev/null || bench_fail "the sqlite3 command is missing"
bench_school "$preset" "${QVX_BENCH_DB:-qvx_att_bench}"

attendance_run() {
  "$bridge" run --att --path="$1" --dsn="$dsn" --user="$QVX_DB_USER" \
    --pwd="$QVX_DB_PASSWORD" --school=12 >"$1.out" 2>&1 ||
    bench_fail "the run failed: $(tail -3 "$1.out")"
}
first_run() {
  rm -rf "$work/folder" "$work/folder.out"
  attendance_run "$work/folder"
}
rerun() { attendance_run "$work/folder"; }

# The reference rows: those of a first, untimed run (which also warms the
# server), as CSV per table, and the cache's schema.
first_run
cachedb=$work/folder/Attendance/Attendance.db
tables=$(sqlite3 "$cachedb" "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")
rows=0
{
  sqlite3 "$cachedb" .schema | grep -v '^CREATE TABLE sqlite_'
  echo "BEGIN;"
  for t in $tables; do
    sqlite3 -csv "$cachedb" "SELECT * FROM \"$t\"" >"$work/$t.csv"
    rows=$((rows + $(sqlite3 "$cachedb" "SELECT COUNT(*) FROM \"$t\"")))
    echo ".import --csv '$work/$t.csv' \"$t\""
  done
  echo "COMMIT;"
} >"$work/import.sql"
[ "$rows" -gt 0 ] || bench_fail "the first run cached no rows"
reference() {
  rm -f "$work/reference.db"
  sqlite3 -bail "$work/reference.db" <"$work/import.sql"
}
reference
[ "$(sqlite3 "$work/reference.db" "SELECT $(for t in $tables; do printf '(SELECT COUNT(*) FROM "%s")+' "$t"; done)0")" = "$rows" ] ||
  bench_fail "the reference import lost rows"
echo "attendance-bench: $rows cached rows ($(tr "\n" " " <<<"$tables" | sed "s/ $//")), $runs pairs, database $db"

: >"$work/first.times"
: >"$work/rerun.times"
: >"$work/reference.times"
for i in $(seq 1 "$runs"); do
  if [ $((i % 2)) -eq 1 ]; then
    bench_measure "$work/first.times" first_run
    bench_measure "$work/rerun.times" rerun
    bench_measure "$work/reference.times" reference
    order="bridge first"
  else
    bench_measure "$work/reference.times" reference
    bench_measure "$work/first.times" first_run
    bench_measure "$work/rerun.times" rerun
    order="sqlite3 first"
  fi
  read -r fw fc fs <<<"$(tail -1 "$work/first.times")"
  read -r rw _ _ <<<"$(tail -1 "$work/rerun.times")"
  read -r sw sc _ <<<"$(tail -1 "$work/reference.times")"
  printf 'pair %d (%s): first run %.2f s (%.0f rows/s; cpu %.2f s, server %.2f s), rerun %.2f s (%.1f%%), sqlite3 %.3f s (%.0f rows/s; cpu %.3f s)\n' \
    "$i" "$order" "$fw" "$(awk -v r="$rows" -v s="$fw" 'BEGIN { print r / s }')" "$fc" "$fs" \
    "$rw" "$(awk -v a="$rw" -v b="$fw" 'BEGIN { print 100 * a / b }')" \
    "$sw" "$(awk -v r="$rows" -v s="$sw" 'BEGIN { print r / s }')" "$sc"
done

fw=$(column_median "$work/first.times" 1)
sw=$(column_median "$work/reference.times" 1)
printf 'median first run: %.2f s wall (%.0f cached rows/s), %.2f s cpu, server %.2f s cpu\n' \
  "$fw" "$(awk -v r="$rows" -v s="$fw" 'BEGIN { print r / s }')" \
  "$(column_median "$work/first.times" 2)" "$(column_median "$work/first.times" 3)"
printf 'median rerun with no change: %.2f s wall, %.2f s cpu, server %.2f s cpu; paired share of the first run %.1f%%\n' \
  "$(column_median "$work/rerun.times" 1)" "$(column_median "$work/rerun.times" 2)" \
  "$(column_median "$work/rerun.times" 3)" \
  "$(awk '{ print 100 * $0 }' <<<"$(ratio_median "$work/rerun.times" "$work/first.times" 1)")"
printf 'median sqlite3 import: %.3f s wall (%.0f rows/s), %.3f s cpu\n' \
  "$sw" "$(awk -v r="$rows" -v s="$sw" 'BEGIN { print r / s }')" "$(column_median "$work/reference.times" 2)"
printf 'paired ratio first run / sqlite3 import (median): %.1f wall, %.1f cpu\n' \
  "$(ratio_median "$work/first.times" "$work/reference.times" 1)" \
  "$(ratio_median "$work/first.times" "$work/reference.times" 2)"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
