#!/usr/bin/env bash
# Output identity: a baseline and a candidate bridge write the same files.
#
#   bench/compare-output.sh [-p small|medium|large] BASELINE [CANDIDATE]
#
# BASELINE is a bridge program or a git revision of this repository (built once
# into build/baseline-<commit>); CANDIDATE is a program (default
# build/quorvex-bridge). Loads the sample school PRESET (default small) into a
# database of its own, then on both programs, each into a fresh import folder
# of its own and with the clock pinned by faketime:
#   1. a full run (tables and attendance) on the pinned day,
#   2. a rerun after some attendance rows changed, one was deleted and one added,
#   3. a rerun with nothing changed.
# After each step every file of the two folders is compared byte for byte (the
# table files, the master, the update files, SchoolConfig.xml and the status
# files), the attendance cache as its sorted sqlite3 .dump; only the logs are
# left out, as they hold timings. Exits 0 when all are identical, 1 with the
# differences otherwise.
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
command -v faketime >/dev/null || { echo "compare-output: faketime is missing" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "compare-output: sqlite3 is missing" >&2; exit 2; }

if [ -z "${QVX_DB_CLIENT:-}" ] && [ -n "${QVX_DB_DIR:-}" ] && [ -f "$QVX_DB_DIR/env" ]; then
  # shellcheck disable=SC1091
  . "$QVX_DB_DIR/env"
fi
if [ -z "${QVX_DB_CLIENT:-}" ] || [ -z "${ODBCINI:-}" ]; then
  echo "compare-output: no database settings; start a server with scripts/mariadb.sh start DIR and source DIR/env" >&2
  exit 2
fi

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

day=${QVX_COMPARE_DAY:-2026-11-20}
db=${QVX_BENCH_DB:-qvx_compare_$preset}
dsn=QvxCompare_$db
if [ "${QVX_BENCH_KEEP:-0}" != "1" ]; then
  QVX_SCHOOL_TODAY=$day QVX_SCHOOL_YEAR='' "$root/scripts/load-school.sh" "$preset" "$db"
fi
if ! grep -q "^\[$dsn\]" "$ODBCINI"; then
  printf '\n[%s]\nDriver=MariaDB Unicode\nSocket=%s\nDatabase=%s\n' \
    "$dsn" "$QVX_DB_SOCKET" "$db" >>"$ODBCINI"
fi
year=${day%%-*}
month=${day#*-}
month=${month%%-*}
if [ "$((10#$month))" -gt 6 ]; then year=$((year + 1)); fi

work=$(mktemp -d /tmp/qvx-compare.XXXXXX)
trap '[ "${QVX_BENCH_KEEP_WORK:-0}" = "1" ] || rm -rf "$work"' EXIT

# One run of one program at a pinned time (the monotonic clock stays real, so
# timeouts still pass).
run_at() {
  local program=$1 folder=$2 time=$3 log=$4
  FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "$day $time" "$program" run --path="$folder" \
    --dsn="$dsn" --user="$QVX_DB_USER" --pwd="$QVX_DB_PASSWORD" --school=12 >"$log" 2>&1
}

# A copy of a folder to compare: every file but the logs, the cache as a
# sorted dump.
snapshot() {
  local folder=$1 copy=$2
  cp -a "$folder" "$copy"
  find "$copy" -name '*.log' -delete
  rm -f "$copy/Attendance/Attendance.db"
  if [ -f "$folder/Attendance/Attendance.db" ]; then
    sqlite3 "$folder/Attendance/Attendance.db" .dump | LC_ALL=C sort >"$copy/Attendance/Attendance.db.dump"
  fi
}

failed=0
step() {
  local n=$1 what=$2 time=$3 side status=()
  for side in baseline candidate; do
    local program=$baseline
    [ "$side" = candidate ] && program=$candidate
    local code=0
    run_at "$program" "$work/$side" "$time" "$work/$side.$n.out" || code=$?
    status+=("$code")
    snapshot "$work/$side" "$work/$side.$n"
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

echo "compare-output: $preset school, baseline $baseline, candidate $candidate, day $day"
step 1 "first run" 07:15:00

# Some recent attendance changes: codes of the last days' rows, a row gone, a row added.
$QVX_DB_CLIENT "$db" <<SQL
UPDATE DailyAtt$year SET AttID = IF(AttID = 2, 3, 2)
  ORDER BY STR_TO_DATE(CalDate, '%m/%d/%Y') DESC, SystemID LIMIT 5;
UPDATE ClassAtt$year SET AttID = IF(AttID = 2, 3, 2)
  ORDER BY STR_TO_DATE(CalDate, '%m/%d/%Y') DESC, SystemID, Period LIMIT 5;
DELETE FROM DailyAtt$year ORDER BY STR_TO_DATE(CalDate, '%m/%d/%Y') DESC, SystemID DESC LIMIT 1;
INSERT INTO ClassAtt$year (SystemID, CalDate, Period, AttID)
  SELECT SystemID, CalDate, Period + 20, AttID FROM ClassAtt$year
  ORDER BY STR_TO_DATE(CalDate, '%m/%d/%Y') DESC, SystemID LIMIT 1;
SQL
step 2 "rerun after attendance changes" 11:40:30
step 3 "rerun with nothing changed" 16:05:45

if [ "$failed" -ne 0 ]; then
  echo "compare-output: the outputs differ"
  exit 1
fi
echo "compare-output: identical outputs"
