# shellcheck shell=bash
# Shared pieces of the benchmark scripts (sourced, not run).
#
# bench_setup NAME     reads the server's settings (DIR/env, or QVX_DB_DIR), checks
#                      the bridge program (QVX_BRIDGE, default build/quorvex-bridge)
#                      and makes the work folder $work (kept with QVX_BENCH_KEEP_WORK=1)
# bench_school PRESET DB   loads a sample school into DB unless QVX_BENCH_KEEP=1
#                      and adds the data source QvxBench_DB for it (sets $dsn)
# bench_measure FILE CMD...  runs CMD; appends "wall user+sys server" seconds to FILE
# median / ratio_median / fmt   small number helpers

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bench_fail() {
  echo "$bench_name: $*" >&2
  exit 1
}

bench_setup() {
  bench_name=$1
  if [ -z "${QVX_DB_CLIENT:-}" ] && [ -n "${QVX_DB_DIR:-}" ] && [ -f "$QVX_DB_DIR/env" ]; then
    # shellcheck disable=SC1091
    . "$QVX_DB_DIR/env"
  fi
  if [ -z "${QVX_DB_CLIENT:-}" ] || [ -z "${ODBCINI:-}" ]; then
    echo "$bench_name: no database settings; start a server with scripts/mariadb.sh start DIR and source DIR/env" >&2
    exit 2
  fi
  bridge=${QVX_BRIDGE:-$bench_root/build/quorvex-bridge}
  if [ ! -x "$bridge" ]; then
    echo "$bench_name: $bridge is missing; build it first (scripts/build.sh)" >&2
    exit 2
  fi
  server_pid=$(cat "$QVX_DB_DIR/mysqld.pid" 2>/dev/null || true)
  clock_ticks=$(getconf CLK_TCK)
  work=$(mktemp -d "/tmp/qvx-$bench_name.XXXXXX")
  chmod 755 "$work"
  bench_times_file=$work/times
  trap bench_cleanup EXIT
}

# Scripts may set bench_on_exit to a command run before the work folder goes.
bench_cleanup() {
  ${bench_on_exit:-true}
  [ "${QVX_BENCH_KEEP_WORK:-0}" = "1" ] || rm -rf "$work"
}

bench_school() {
  local preset=$1
  db=$2
  dsn=QvxBench_$db
  if [ "${QVX_BENCH_KEEP:-0}" != "1" ]; then
    "$bench_root/scripts/load-school.sh" "$preset" "$db"
  fi
  if ! grep -q "^\[$dsn\]" "$ODBCINI"; then
    printf '\n[%s]\nDriver=MariaDB Unicode\nSocket=%s\nDatabase=%s\n' \
      "$dsn" "$QVX_DB_SOCKET" "$db" >>"$ODBCINI"
  fi
}

# The database server's CPU seconds so far (user + system), 0 when unknown.
server_cpu() {
  if [ -n "$server_pid" ] && [ -r "/proc/$server_pid/stat" ]; then
    # Fields after the command name: utime and stime are the 12th and 13th.
    sed 's/^.*) //' "/proc/$server_pid/stat" | awk -v hz="$clock_ticks" '{ print ($12 + $13) / hz }'
  else
    echo 0
  fi
}

# Runs a command and appends its wall seconds, its own CPU seconds (user +
# system of the command and its children) and the server's CPU seconds during
# it to FILE. The command's exit status is returned.
bench_measure() {
  local file=$1
  shift
  local s0 s1 t0 t1 cpu status
  s0=$(server_cpu)
  t0=$EPOCHREALTIME
  # In a fresh subshell the children's times that `times` reports are the command's.
  cpu=$(
    "$@" >/dev/null
    status=$?
    times >"$bench_times_file"
    awk 'NR == 2 {
      split($1, u, "m"); split($2, s, "m");
      printf "%.3f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$bench_times_file"
    exit $status
  ) || status=$?
  t1=$EPOCHREALTIME
  s1=$(server_cpu)
  echo "$t0 $t1 $cpu $s0 $s1" | awk '{ printf "%.3f %.3f %.3f\n", $2 - $1, $3, $5 - $4 }' >>"$file"
  return "${status:-0}"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Column COL of two files of measurements, paired line by line: the median of A/B.
ratio_median() {
  paste -d' ' "$1" "$2" | awk -v c="$3" -v n="$(head -1 "$1" | wc -w)" \
    '{ b = $(n + c); if (b > 0) print $c / b }' | median
}

column_median() {
  awk -v c="$2" '{ print $c }' "$1" | median
}
