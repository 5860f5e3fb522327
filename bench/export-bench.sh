#!/usr/bin/env bash
# Table export speed against the ODBC floor and the MariaDB command-line client.
#
#   bench/export-bench.sh [RUNS] [PRESET]
#
# Loads a sample school (PRESET, default large) into a database of its own and
# records, with the server's general query log, every statement that the
# bridge's table export (run --demo) sends in a first, untimed run. Then RUNS
# rounds (default 7) of three runs:
#   - the bridge's export into a fresh folder;
#   - the ODBC floor (bench/odbc_floor.c, built as build/odbc_floor when
#     missing): a plain C program that runs, through the same data source and
#     driver, the SELECT statements that return the exported rows (the
#     bridge's statements without its catalogue probes and its session set-up),
#     binds every column as text, fetches every row and writes them
#     TAB-separated to one file;
#   - the mariadb client (--batch --quick, the bridge's read-only account)
#     running all the bridge's statements, in the same order, in ONE session
#     into one file.
# The order alternates from round to round (bridge, floor, client, then
# client, floor, bridge), so load on the machine falls on every side.
#
# Prints per round and as medians: wall seconds, the program's own CPU seconds
# (user + system), the server's CPU seconds, and the paired ratios
# bridge / floor, bridge / client and floor / client (the median of the
# per-round ratios).
#
# The server comes from scripts/mariadb.sh: source DIR/env first, or set
# QVX_DB_DIR to DIR. QVX_BRIDGE names the program (default build/quorvex-bridge),
# QVX_ODBC_FLOOR the floor program (default odbc_floor beside the bridge),
# QVX_BENCH_DB the database (default qvx_bench); QVX_BENCH_KEEP=1 reuses a
# database loaded before.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
runs=${1:-7}
preset=${2:-large}
bench_setup export-bench
bench_school "$preset" "${QVX_BENCH_DB:-qvx_bench}"

general_log_off() { $QVX_DB_CLIENT -e "SET GLOBAL general_log = OFF" 2>/dev/null || true; }
bench_on_exit=general_log_off

export_once() {
  rm -rf "$work/out"
  "$bridge" run --demo --path="$work/out" --dsn="$dsn" --user="$QVX_DB_USER" \
    --pwd="$QVX_DB_PASSWORD" --school=12 >"$work/bridge.out" 2>&1 ||
    bench_fail "the export failed: $(tail -3 "$work/bridge.out")"
}

read -r -a client <<<"$QVX_DB_CLIENT"
client_once() {
  "${client[@]}" -u"$QVX_DB_USER" -p"$QVX_DB_PASSWORD" --database="$db" --batch --quick \
    <"$work/statements.sql" >"$work/client.tsv"
}

# The untimed first run warms the server's caches; the general log records
# what the bridge's connections send (the server writes the file itself).
$QVX_DB_CLIENT -e "SET GLOBAL log_output = 'FILE'; SET GLOBAL general_log_file = '$work/general.log';
  SET GLOBAL general_log = ON"
export_once
$QVX_DB_CLIENT -e "SET GLOBAL general_log = OFF"

# Log lines: [time] TAB id command TAB argument; a statement of several lines
# goes on in lines without that prefix. Only the connections of the bridge's
# account count; its driver's own SET statements are left to the client's.
awk -v user="$QVX_DB_USER@" '
  function flush() { if (text != "" && (cmd == "Query" || cmd == "Execute") && mine[id] && text !~ /^SET /) print text ";"; text = "" }
  match($0, /^[0-9: ]*\t+ *[0-9]+ [A-Z][a-z]+( [a-z]+)?\t/) {
    flush()
    head = substr($0, 1, RLENGTH)
    arg = substr($0, RLENGTH + 1)
    sub(/^[0-9: ]*\t+ */, "", head)
    split(head, h, /[ \t]+/)
    id = h[1]; cmd = h[2]
    if (cmd == "Connect" && index(arg, user) == 1) mine[id] = 1
    text = arg
    next
  }
  { if (text != "") text = text "\n" $0 }
  END { flush() }' "$work/general.log" >"$work/statements.sql"
nq=$(grep -c ';$' "$work/statements.sql" || true)
[ "$nq" -gt 0 ] || bench_fail "no statements of the bridge in the general log"
nselect=$(grep -vc '^SELECT .*information_schema' "$work/statements.sql" || true)

# The floor's statements: those that return exported rows. Left out are the
# catalogue probes (information_schema, and the statements that confirm a
# table or column by selecting no row of it) and the driver check of the
# connection's text encoding (SELECT CONVERT(...)).
awk 'BEGIN { RS = ";\n"; ORS = ";\n" }
  /^SELECT / && !/information_schema/ && !/ WHERE 1=0$/ && !/^SELECT CONVERT\(/ { print }' \
  "$work/statements.sql" >"$work/floor.sql"
nfloor=$(grep -c ';$' "$work/floor.sql" || true)
[ "$nfloor" -gt 0 ] || bench_fail "no row statements among the bridge's statements"

floor=${QVX_ODBC_FLOOR:-$(dirname "$bridge")/odbc_floor}
if [ ! -x "$floor" ]; then
  cmake --build "$(dirname "$bridge")" --target odbc_floor >/dev/null ||
    bench_fail "could not build $floor"
fi
floor_once() {
  "$floor" "DSN=$dsn;UID=$QVX_DB_USER;PWD=$QVX_DB_PASSWORD" "$work/floor.sql" "$work/floor.tsv" \
    2>"$work/floor.err"
}

echo "export-bench: $nq statements ($nselect outside information_schema, $nfloor for the floor), $runs rounds, database $db"
client_once || bench_fail "the client could not run the statements"
floor_once || bench_fail "the floor could not run the statements: $(cat "$work/floor.err")"

: >"$work/bridge.times"
: >"$work/floor.times"
: >"$work/client.times"
for i in $(seq 1 "$runs"); do
  if [ $((i % 2)) -eq 1 ]; then
    bench_measure "$work/bridge.times" export_once
    bench_measure "$work/floor.times" floor_once
    bench_measure "$work/client.times" client_once
    order="bridge first"
  else
    bench_measure "$work/client.times" client_once
    bench_measure "$work/floor.times" floor_once
    bench_measure "$work/bridge.times" export_once
    order="client first"
  fi
  read -r bw bc bs <<<"$(tail -1 "$work/bridge.times")"
  read -r fw fc fs <<<"$(tail -1 "$work/floor.times")"
  read -r cw cc cs <<<"$(tail -1 "$work/client.times")"
  printf 'round %d (%s): bridge %.3f s wall %.3f s cpu (server %.2f s), floor %.3f s wall %.3f s cpu (server %.2f s), client %.3f s wall %.3f s cpu (server %.2f s)\n' \
    "$i" "$order" "$bw" "$bc" "$bs" "$fw" "$fc" "$fs" "$cw" "$cc" "$cs"
done

for side in bridge floor client; do
  printf 'median %-7s %.3f s wall, %.3f s cpu, server %.2f s cpu\n' "$side:" \
    "$(column_median "$work/$side.times" 1)" "$(column_median "$work/$side.times" 2)" \
    "$(column_median "$work/$side.times" 3)"
done
for pair in bridge/floor bridge/client floor/client; do
  a=${pair%/*}
  b=${pair#*/}
  printf 'paired ratio %s (median): %.2f wall, %.2f cpu, %.2f server cpu\n' "$pair" \
    "$(ratio_median "$work/$a.times" "$work/$b.times" 1)" \
    "$(ratio_median "$work/$a.times" "$work/$b.times" 2)" \
    "$(ratio_median "$work/$a.times" "$work/$b.times" 3)"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
