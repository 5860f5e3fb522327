#!/usr/bin/env bash
# Peak memory of a full run (tables and attendance) as the school grows.
#
#   bench/memory-bench.sh [STUDENTS...]
#
# For each number of students (default 5000 20000 50000: the large sample
# school, 4x and 10x; each a large-preset school with a whole year of
# attendance) loads the school into a database of its own (qvx_mem_STUDENTS)
# and runs the bridge's full run into a fresh import folder QVX_MEM_RUNS times
# (default 3). Prints the median peak resident set size (the kernel's maximum
# RSS of the process, from /usr/bin/time), the wall seconds, and the rows
# written, per size.
#
# The server comes from scripts/mariadb.sh: source DIR/env first, or set
# QVX_DB_DIR to DIR. QVX_BRIDGE names the program (default build/quorvex-bridge);
# QVX_BENCH_KEEP=1 reuses schools loaded before.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(5000 20000 50000)
runs=${QVX_MEM_RUNS:-3}
bench_setup memory-bench
[ -x /usr/bin/time ] || bench_fail "/usr/bin/time is missing (Debian package time)"

printf '%-9s %-12s %-10s %-12s %s\n' students "peak RSS" "wall" "table lines" "cached rows"
for students in "${sizes[@]}"; do
  [[ "$students" =~ ^[0-9]+$ ]] || bench_fail "not a number of students: $students"
  QVX_SCHOOL_STUDENTS=$students bench_school large "qvx_mem_$students" >/dev/null
  : >"$work/rss" ; : >"$work/wall"
  for _ in $(seq 1 "$runs"); do
    rm -rf "$work/out"
    /usr/bin/time -f '%M %e' -o "$work/time" "$bridge" run --path="$work/out" --dsn="$dsn" \
      --user="$QVX_DB_USER" --pwd="$QVX_DB_PASSWORD" --school=12 >"$work/out.txt" 2>&1 ||
      bench_fail "the run on $students students failed: $(tail -3 "$work/out.txt")"
    read -r kib wall <"$work/time"
    echo "$kib" >>"$work/rss"
    echo "$wall" >>"$work/wall"
  done
  lines=$(cat "$work"/out/*.hef | wc -l)
  cached=$(sqlite3 "$work/out/Attendance/Attendance.db" \
    "SELECT (SELECT COUNT(*) FROM DAILY_ATT) + (SELECT COUNT(*) FROM PERIOD_ATT)" 2>/dev/null || echo '?')
  printf '%-9s %-12s %-10s %-12s %s\n' "$students" \
    "$(awk '{ printf "%.1f MiB", $1 / 1024 }' <<<"$(median <"$work/rss")")" \
    "$(printf '%.2f s' "$(median <"$work/wall")")" "$lines" "$cached"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
