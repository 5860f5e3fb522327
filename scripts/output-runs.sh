# shellcheck shell=bash
# The pinned runs whose import folders are compared (sourced, not run).
#
# tests/golden/check-output.sh compares them with the golden files under
# tests/golden, bench/compare-output.sh compares two programs; both walk the
# steps below, so the two checks cannot drift apart. A sample school is loaded
# for a pinned day, and every run has the clock frozen at a pinned time of
# that day (faketime; the monotonic clock stays real so that timeouts pass):
#   1. a full run (tables and attendance),
#   2. a rerun after some attendance rows changed, one was deleted and one added,
#   3. a rerun with nothing changed.
#
# output_setup NAME            reads the server's settings (DIR/env, or QVX_DB_DIR)
#                              and checks faketime and sqlite3; NAME heads the messages
# output_school PRESET DB      loads the sample school PRESET into DB for the pinned
#                              day (unless QVX_BENCH_KEEP=1) and adds its data source
# output_steps                 (variable) the step numbers, 1 2 3
# output_step_name N           what step N does
# output_prepare_step N        changes the school as step N needs, before its runs
# output_run PROGRAM FOLDER N LOG   step N's run of PROGRAM on FOLDER (locale C.UTF-8);
#                              returns its status
# output_snapshot FOLDER COPY  what is compared of an import folder: every file but the
#                              logs, the attendance cache as its sorted sqlite3 .dump
#
# QVX_COMPARE_DAY (YYYY-MM-DD, default 2026-11-20) is the pinned day, which is
# also the day the school's attendance reaches up to.

output_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck disable=SC2034 # for the sourcing script
output_steps="1 2 3"
output_day=${QVX_COMPARE_DAY:-2026-11-20}

output_setup() {
  output_name=$1
  command -v faketime >/dev/null || { echo "$output_name: faketime is missing" >&2; exit 2; }
  command -v sqlite3 >/dev/null || { echo "$output_name: sqlite3 is missing" >&2; exit 2; }
  if [ -z "${QVX_DB_CLIENT:-}" ] && [ -n "${QVX_DB_DIR:-}" ] && [ -f "$QVX_DB_DIR/env" ]; then
    # shellcheck disable=SC1091
    . "$QVX_DB_DIR/env"
  fi
  if [ -z "${QVX_DB_CLIENT:-}" ] || [ -z "${ODBCINI:-}" ]; then
    echo "$output_name: no database settings; start a server with scripts/mariadb.sh start DIR and source DIR/env" >&2
    exit 2
  fi
}

output_school() {
  local preset=$1
  output_db=$2
  output_dsn=QvxOutput_$output_db
  if [ "${QVX_BENCH_KEEP:-0}" != "1" ]; then
    QVX_SCHOOL_TODAY=$output_day QVX_SCHOOL_YEAR='' QVX_SCHOOL_STUDENTS='' \
      "$output_root/scripts/load-school.sh" "$preset" "$output_db"
  fi
  if ! grep -q "^\[$output_dsn\]" "$ODBCINI"; then
    printf '\n[%s]\nDriver=MariaDB Unicode\nSocket=%s\nDatabase=%s\n' \
      "$output_dsn" "$QVX_DB_SOCKET" "$output_db" >>"$ODBCINI"
  fi
  # The school year the bridge derives from the pinned day.
  local month=${output_day#*-}
  month=${month%%-*}
  output_year=${output_day%%-*}
  if [ "$((10#$month))" -gt 6 ]; then output_year=$((output_year + 1)); fi
}

output_step_name() {
  case "$1" in
    1) echo "first run" ;;
    2) echo "rerun after attendance changes" ;;
    3) echo "rerun with nothing changed" ;;
  esac
}

output_step_time() {
  case "$1" in
    1) echo 07:15:00 ;;
    2) echo 11:40:30 ;;
    3) echo 16:05:45 ;;
  esac
}

output_prepare_step() {
  [ "$1" = 2 ] || return 0
  # Some recent attendance changes: codes of the last days' rows, a row gone, a row added.
  # shellcheck disable=SC2086 # QVX_DB_CLIENT is a command line
  $QVX_DB_CLIENT "$output_db" <<SQL
UPDATE DailyAtt$output_year SET AttID = IF(AttID = 2, 3, 2)
  ORDER BY STR_TO_DATE(CalDate, '%m/%d/%Y') DESC, SystemID LIMIT 5;
UPDATE ClassAtt$output_year SET AttID = IF(AttID = 2, 3, 2)
  ORDER BY STR_TO_DATE(CalDate, '%m/%d/%Y') DESC, SystemID, Period LIMIT 5;
DELETE FROM DailyAtt$output_year ORDER BY STR_TO_DATE(CalDate, '%m/%d/%Y') DESC, SystemID DESC LIMIT 1;
INSERT INTO ClassAtt$output_year (SystemID, CalDate, Period, AttID)
  SELECT SystemID, CalDate, Period + 20, AttID FROM ClassAtt$output_year
  ORDER BY STR_TO_DATE(CalDate, '%m/%d/%Y') DESC, SystemID LIMIT 1;
SQL
}

output_run() {
  local program=$1 folder=$2 step=$3 log=$4
  # Month and day names come from the locale: one locale for every run.
  LC_ALL=C.UTF-8 FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "$output_day $(output_step_time "$step")" \
    "$program" run --path="$folder" --dsn="$output_dsn" --user="$QVX_DB_USER" \
    --pwd="$QVX_DB_PASSWORD" --school=12 >"$log" 2>&1
}

output_snapshot() {
  local folder=$1 copy=$2 file
  cp -a "$folder" "$copy"
  find "$copy" -name '*.log' -delete
  rm -f "$copy/Attendance/Attendance.db"
  if [ -f "$folder/Attendance/Attendance.db" ]; then
    sqlite3 "$folder/Attendance/Attendance.db" .dump | LC_ALL=C sort >"$copy/Attendance/Attendance.db.dump"
  fi
  # The banner of the master and the update files names the day the program
  # was built (its fifth line, "// Dec 13, 2026"): the one text that the
  # frozen clock does not fix.
  find "$copy" -maxdepth 1 -type f \( -name '*.HDE' -o -name '*.HDU' \) -print0 |
    while IFS= read -r -d '' file; do
      sed -i -E '5s|^// [A-Za-z]+ +[0-9]{1,2}, [0-9]{4}(\r?)$|// <build day>\1|' "$file"
    done
}
