#!/usr/bin/env bash
# Attendance cache speed: a first attendance run and a rerun with no change.
#
#   bench/attendance-bench.sh [RUNS]
#
# Loads the large sample school (a whole school year of daily and period
# attendance) into a database of its own, then RUNS times (default 3): runs
# the bridge's attendance export (run --att) into a fresh import folder,
# which reads every row of the year into the attendance cache and sends it,
# and then reruns it on the same folder, which re-reads the overlap and
# sends nothing. Prints, per run and as medians, the rows in the cache, the
# seconds of the first run, the rows per second into the cache, and the
# seconds of the rerun.
#
# The server comes from scripts/mariadb.sh: source DIR/env first, or set
# QVX_DB_DIR to DIR. QVX_BRIDGE names the program (default build/quorvex-bridge),
# QVX_BENCH_DB the database (default qvx_att_bench); QVX_BENCH_KEEP=1 reuses a
# database loaded before.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}

if [ -z "${QVX_DB_CLIENT:-}" ] && [ -n "${QVX_DB_DIR:-}" ] && [ -f "$QVX_DB_DIR/env" ]; then
  # shellcheck disable=SC1091
  . "$QVX_DB_DIR/env"
fi
if [ -z "${QVX_DB_CLIENT:-}" ] || [ -z "${ODBCINI:-}" ]; then
  echo "attendance-bench: no database settings; start a server with scripts/mariadb.sh start DIR and source DIR/env" >&2
  exit 2
fi
bridge=${QVX_BRIDGE:-$root/build/quorvex-bridge}
if [ ! -x "$bridge" ]; then
  echo "attendance-bench: $bridge is missing; build it first (scripts/build.sh)" >&2
  exit 2
fi
if ! command -v sqlite3 >/dev/null; then
  echo "attendance-bench: the sqlite3 command is missing" >&2
  exit 2
fi
db=${QVX_BENCH_DB:-qvx_att_bench}
dsn=QvxBench_$db

if [ "${QVX_BENCH_KEEP:-0}" != "1" ]; then
  "$root/scripts/load-school.sh" large "$db"
fi
if ! grep -q "^\[$dsn\]" "$ODBCINI"; then
  printf '\n[%s]\nDriver=MariaDB Unicode\nSocket=%s\nDatabase=%s\n' \
    "$dsn" "$QVX_DB_SOCKET" "$db" >>"$ODBCINI"
fi

work=$(mktemp -d /tmp/qvx-att-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

attendance_run() {
  "$bridge" run --att --path="$1" --dsn="$dsn" --user="$QVX_DB_USER" \
    --pwd="$QVX_DB_PASSWORD" --school=12 >"$1.out" 2>&1 ||
    { echo "attendance-bench: the run failed:" >&2; tail -5 "$1.out" >&2; exit 1; }
}

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

: >"$work/first" ; : >"$work/rate" ; : >"$work/rerun"
for i in $(seq 1 "$runs"); do
  folder="$work/run$i"
  first=$(seconds attendance_run "$folder")
  cachedb="$folder/Attendance/Attendance.db"
  rows=$(sqlite3 "$cachedb" "SELECT (SELECT COUNT(*) FROM DAILY_ATT) + (SELECT COUNT(*) FROM PERIOD_ATT)")
  rerun=$(seconds attendance_run "$folder")
  rate=$(awk -v r="$rows" -v s="$first" 'BEGIN { print r / s }')
  printf 'run %d: %d cached rows, first run %.2f s (%.0f rows/s), rerun %.2f s\n' \
    "$i" "$rows" "$first" "$rate" "$rerun"
  echo "$first" >>"$work/first"
  echo "$rate" >>"$work/rate"
  echo "$rerun" >>"$work/rerun"
done
printf 'median: first run %.2f s, %.0f rows/s into the cache, rerun with no change %.2f s\n' \
  "$(median <"$work/first")" "$(median <"$work/rate")" "$(median <"$work/rerun")"
