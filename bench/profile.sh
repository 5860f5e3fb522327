#!/usr/bin/env bash
# Profile of one bridge run on a sample school.
#
#   bench/profile.sh perf|callgrind|massif [tables|attendance|full] [OUTDIR]
#
# Runs the bridge once (run --demo for tables, run --att for attendance, or a
# full run; default full) on the large sample school into a fresh import
# folder, under perf record (call graphs from DWARF), valgrind's callgrind or
# valgrind's massif, and writes the raw profile and text reports to OUTDIR
# (default /tmp/qvx-profile): for perf the self and inclusive shares per
# function, for callgrind the self and inclusive instruction counts, for
# massif the heap at its peak. Under valgrind a run takes some 50 times as
# long. The school is the one export-bench.sh loads (QVX_BENCH_DB, default
# qvx_bench; QVX_BENCH_KEEP=1 reuses it).
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
tool=${1:-perf}
scope=${2:-full}
out=${3:-/tmp/qvx-profile}
case "$scope" in
  tables) mode=(--demo) ;;
  attendance) mode=(--att) ;;
  full) mode=() ;;
  *) echo "usage: $0 perf|callgrind|massif [tables|attendance|full] [OUTDIR]" >&2; exit 2 ;;
esac
bench_setup profile
bench_school large "${QVX_BENCH_DB:-qvx_bench}"
mkdir -p "$out"
run=("$bridge" run "${mode[@]}" --path="$work/out" --dsn="$dsn" --user="$QVX_DB_USER"
  --pwd="$QVX_DB_PASSWORD" --school=12)

case "$tool" in
  perf)
    perf record -F 999 --call-graph dwarf,16384 -o "$out/perf.data" "${run[@]}" >"$out/run.out" 2>&1
    perf report -i "$out/perf.data" --no-children --sort dso,symbol --stdio -g none \
      >"$out/perf-self.txt" 2>/dev/null
    perf report -i "$out/perf.data" --children --sort symbol --stdio -g none \
      >"$out/perf-inclusive.txt" 2>/dev/null
    ;;
  callgrind)
    valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" "${run[@]}" >"$out/run.out" 2>&1
    callgrind_annotate "$out/callgrind.out" >"$out/callgrind-self.txt"
    callgrind_annotate --inclusive=yes "$out/callgrind.out" >"$out/callgrind-inclusive.txt"
    callgrind_annotate --inclusive=yes --tree=caller "$out/callgrind.out" >"$out/callgrind-callers.txt"
    ;;
  massif)
    valgrind --tool=massif --massif-out-file="$out/massif.out" "${run[@]}" >"$out/run.out" 2>&1
    ms_print "$out/massif.out" >"$out/massif.txt"
    ;;
  *) echo "usage: $0 perf|callgrind|massif [tables|attendance|full] [OUTDIR]" >&2; exit 2 ;;
esac
echo "profile: $tool of a $scope run in $out"
