#!/usr/bin/env bash
# Output identity: a baseline and a candidate bridge write the same files.
#
#   bench/compare-output.sh [-p small|medium|large] BASELINE [CANDIDATE]
#
# BASELINE is a bridge program or a git revision of this repository (built once
# into build/baseline-<commit>); CANDIDATE is a program (default
# build/quorvex-bridge). Loads the sample school PRESET (default small) into a
# database of its own and walks the pinned runs of scripts/output-runs.sh (the
# ones the golden check walks) on both programs, each into a fresh import
# folder of its own. After each step every file of the two folders is compared
# byte for byte (the table files, the master, the update files,
# SchoolConfig.xml and the status files), the attendance cache as its sorted
# sqlite3 .dump; only the logs are left out, as they hold timings. Exits 0
# when all are identical, 1 with the differences otherwise.
#
# The server comes from scripts/mariadb.sh: source DIR/env first, or set
# QVX_DB_DIR to DIR. QVX_COMPARE_DAY (YYYY-MM-DD, default 2026-11-20) is the
# pinned day, which is also the day the school's attendance reaches up to;
# QVX_BENCH_DB names the database (default qvx_compare_PRESET); QVX_BENCH_KEEP=1
# reuses a school loaded before (its attendance changes at every use).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

preset=small
if [ "${1:-}" = "-p" ]; then
  preset=${2:-}
  shift 2
fi
baseline=${1:-}
candidate=${2:-$root/build/quorvex-bridge}
case "$preset" in small | medium | large) ;; *) baseline= ;; esac
if [ -z "$baseline" ]; then
  echo "usage: $0 [-p small|medium|large] BASELINE-PROGRAM|GIT-REVISION [CANDIDATE-PROGRAM]" >&2
  exit 2
fi
# shellcheck source=scripts/output-runs.sh
. "$root/scripts/output-runs.sh"
output_setup compare-output

# A revision is built once, from its own tree, into build/baseline-<commit>
# (laid out like this tree, so that ccache finds what other builds compiled).
if [ ! -x "$baseline" ]; then
  commit=$(git -C "$root" rev-parse --verify --quiet "$baseline^{commit}") ||
    { echo "compare-output: $baseline is neither a program nor a revision" >&2; exit 2; }
  dir=$root/build/baseline-${commit:0:12}
  if [ ! -x "$dir/build/quorvex-bridge" ]; then
    echo "compare-output: building $baseline (${commit:0:12}) into $dir"
    rm -rf "$dir"
    mkdir -p "$dir"
    git -C "$root" archive "$commit" | tar -x -C "$dir"
    launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=1
    cmake -S "$dir" -B "$dir/build" "${launcher[@]}" >/dev/null
    cmake --build "$dir/build" --target quorvex-bridge -j"$(nproc)" >"$dir/build.log" 2>&1 ||
      { tail -20 "$dir/build.log" >&2; echo "compare-output: the baseline did not build" >&2; exit 2; }
  fi
  baseline=$dir/build/quorvex-bridge
fi
[ -x "$candidate" ] || { echo "compare-output: $candidate is missing" >&2; exit 2; }

output_school "$preset" "${QVX_BENCH_DB:-qvx_compare_$preset}"

work=$(mktemp -d /tmp/qvx-compare.XXXXXX)
trap '[ "${QVX_BENCH_KEEP_WORK:-0}" = "1" ] || rm -rf "$work"' EXIT

failed=0
step() {
  local n=$1 what side status=()
  what=$(output_step_name "$n")
  for side in baseline candidate; do
    local program=$baseline
    [ "$side" = candidate ] && program=$candidate
    local code=0
    output_run "$program" "$work/$side" "$n" "$work/$side.$n.out" || code=$?
    status+=("$code")
    output_snapshot "$work/$side" "$work/$side.$n"
  done
  if [ "${status[0]}" != "${status[1]}" ]; then
    echo "step $n ($what): exit status ${status[0]} (baseline) against ${status[1]} (candidate)"
    failed=1
  fi
  if diff -r -q "$work/baseline.$n" "$work/candidate.$n" >"$work/diff.$n"; then
    echo "step $n ($what): identical, $(find "$work/baseline.$n" -type f | wc -l) files, exit status ${status[0]}"
  else
    echo "step $n ($what): DIFFERENT"
    cat "$work/diff.$n"
    diff -r "$work/baseline.$n" "$work/candidate.$n" | head -40 || true
    failed=1
  fi
}

echo "compare-output: $preset school, baseline $baseline, candidate $candidate, day $output_day"
for n in $output_steps; do
  output_prepare_step "$n"
  step "$n"
done

if [ "$failed" -ne 0 ]; then
  echo "compare-output: the outputs differ"
  exit 1
fi
echo "compare-output: identical outputs"
