#!/usr/bin/env bash
# Table export speed against the MariaDB command-line client.
#
#   bench/export-bench.sh [RUNS]
#
# Loads the large sample school into a database of its own, runs the bridge's
# table export (run --demo) RUNS times (default 5) and, alternating with it,
# dumps the same SELECT statements with the mariadb client (--batch --quick,
# one file per statement) as many times. Prints the median wall time of
# both and their ratio (bridge / client). The statements are taken from the
# bridge's own log of a first, untimed run, so both sides read the same rows.
#
# The server comes from scripts/mariadb.sh: source DIR/env first, or set
# QVX_DB_DIR to DIR. QVX_BRIDGE names the program (default build/quorvex-bridge),
# QVX_BENCH_DB the database (default qvx_bench); QVX_BENCH_KEEP=1 reuses a
# database loaded before.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}

if [ -z "${QVX_DB_CLIENT:-}" ] && [ -n "${QVX_DB_DIR:-}" ] && [ -f "$QVX_DB_DIR/env" ]; then
  # shellcheck disable=SC1091
  . "$QVX_DB_DIR/env"
fi
if [ -z "${QVX_DB_CLIENT:-}" ] || [ -z "${ODBCINI:-}" ]; then
  echo "export-bench: no database settings; start a server with scripts/mariadb.sh start DIR and source DIR/env" >&2
  exit 2
fi
bridge=${QVX_BRIDGE:-$root/build/quorvex-bridge}
if [ ! -x "$bridge" ]; then
  echo "export-bench: $bridge is missing; build it first (scripts/build.sh)" >&2
  exit 2
fi
db=${QVX_BENCH_DB:-qvx_bench}
dsn=QvxBench_$db

if [ "${QVX_BENCH_KEEP:-0}" != "1" ]; then
  "$root/scripts/load-school.sh" large "$db"
fi
if ! grep -q "^\[$dsn\]" "$ODBCINI"; then
  printf '\n[%s]\nDriver=MariaDB Unicode\nSocket=%s\nDatabase=%s\n' \
    "$dsn" "$QVX_DB_SOCKET" "$db" >>"$ODBCINI"
fi

work=$(mktemp -d /tmp/qvx-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

export_once() {
  "$bridge" run --demo --path="$1" --dsn="$dsn" --user="$QVX_DB_USER" \
    --pwd="$QVX_DB_PASSWORD" --school=12 >"$1.out" 2>&1
}

# The untimed first run: warms the server's caches and logs every query.
export_once "$work/first" || { echo "export-bench: the export failed:" >&2; tail -5 "$work/first.out" >&2; exit 1; }
log=$(ls "$work"/first/*.log "$work"/first/*.txt 2>/dev/null | head -1 || true)
if [ -z "$log" ]; then
  echo "export-bench: the export left no log in its import folder" >&2
  exit 1
fi
# Query texts are trace lines: "proprietary:" + Base64 of the whole line.
grep -a '^proprietary:' "$log" | cut -d: -f2 | tr -d '\r' | while read -r line; do
  printf '%s' "$line" | base64 -d 2>/dev/null | sed -n 's/^.*: \(SELECT .*\)$/\1/p'
  echo
done | grep '^SELECT ' | awk '!seen[$0]++' >"$work/queries.sql"
nq=$(wc -l <"$work/queries.sql")
if [ "$nq" -eq 0 ]; then
  echo "export-bench: no SELECT statements found in $log" >&2
  exit 1
fi
echo "export-bench: $nq SELECT statements, $runs runs each, database $db"

read -r -a client <<<"$QVX_DB_CLIENT"
client_once() {
  local i=0
  while IFS= read -r query; do
    i=$((i + 1))
    "${client[@]}" --database="$db" --batch --quick -e "$query" >"$1.q$i.tsv"
  done <"$work/queries.sql"
}

now() { date +%s.%N; }
median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

: >"$work/bridge.times"
: >"$work/client.times"
for i in $(seq 1 "$runs"); do
  t0=$(now)
  export_once "$work/run$i"
  t1=$(now)
  client_once "$work/client$i"
  t2=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}' >>"$work/bridge.times"
  awk -v a="$t1" -v b="$t2" 'BEGIN {print b - a}' >>"$work/client.times"
  printf 'run %d: bridge %.2f s, client %.2f s\n' "$i" "$(tail -1 "$work/bridge.times")" \
    "$(tail -1 "$work/client.times")"
  rm -rf "$work/run$i" "$work/client$i".*
done

b=$(median <"$work/bridge.times")
c=$(median <"$work/client.times")
printf 'median bridge export: %.2f s\n' "$b"
printf 'median client dump:   %.2f s\n' "$c"
printf 'ratio bridge/client:  %.2f\n' "$(awk -v b="$b" -v c="$c" 'BEGIN {print b / c}')"
