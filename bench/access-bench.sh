#!/usr/bin/env bash
# A whole run from an Access folder against the same run on MariaDB.
#
#   bench/access-bench.sh [RUNS]
#
# Writes the large sample school as a folder of Access databases and loads
# the same school into a database of its own, then runs the bridge's whole
# extraction (run: every table, then the attendance through the cache) RUNS
# times (default 3) on each, in pairs whose order alternates, every run into a
# fresh import folder so that the attendance cache starts empty each time.
# Prints the median wall and CPU time of both and the medians of the per-pair
# ratios (Access / MariaDB); the server's CPU during the MariaDB run is
# reported as well.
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
  # The order alternates from pair to pair, so that neither side always runs
  # on a machine the other has just warmed or loaded.
  if [ $((i % 2)) -eq 1 ]; then
    bench_measure "$work/access.times" run_access "$work/access$i" || true
    bench_measure "$work/mariadb.times" run_mariadb "$work/mariadb$i" || true
    first=Access
  else
    bench_measure "$work/mariadb.times" run_mariadb "$work/mariadb$i" || true
    bench_measure "$work/access.times" run_access "$work/access$i" || true
    first=MariaDB
  fi
  if ! succeeded "$work/access$i" || ! succeeded "$work/mariadb$i"; then
    echo "access-bench: run $i failed" >&2
    exit 1
  fi
  read -r aw ac _ <<<"$(tail -1 "$work/access.times")"
  read -r mw mc ms <<<"$(tail -1 "$work/mariadb.times")"
  printf 'pair %d (%s first): Access %.2f s wall %.2f s cpu, MariaDB %.2f s wall %.2f s cpu (server %.2f s)\n' \
    "$i" "$first" "$aw" "$ac" "$mw" "$mc" "$ms"
  rm -rf "$work/access$i" "$work/mariadb$i"
done

# The MariaDB run's work is shared with the server: its CPU with the
# server's added is the fair counterpart of the Access run's own.
awk '{ print $1, $2 + $3 }' "$work/mariadb.times" >"$work/mariadb-all.times"
printf 'median run from Access:  %.2f s wall, %.2f s cpu\n' \
  "$(column_median "$work/access.times" 1)" "$(column_median "$work/access.times" 2)"
printf 'median run from MariaDB: %.2f s wall, %.2f s cpu, server %.2f s cpu\n' \
  "$(column_median "$work/mariadb.times" 1)" "$(column_median "$work/mariadb.times" 2)" \
  "$(column_median "$work/mariadb.times" 3)"
printf 'paired ratio Access/MariaDB (median): %.2f wall, %.2f cpu, %.2f cpu with the server'"'"'s\n' \
  "$(ratio_median "$work/access.times" "$work/mariadb.times" 1)" \
  "$(ratio_median "$work/access.times" "$work/mariadb.times" 2)" \
  "$(ratio_median "$work/access.times" "$work/mariadb-all.times" 2)"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
