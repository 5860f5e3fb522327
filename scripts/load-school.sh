#!/usr/bin/env bash
# Loads a generated sample Quorvex school into the throwaway MariaDB server.
#
#   scripts/load-school.sh PRESET [DATABASE]
#
# PRESET is small (40 students, for tests), medium (800 students, the demo)
# or large (5,000 students with a whole school year of attendance, for
# benchmarks). Each preset has a fixed seed. The tables carry the school-year
# suffix the bridge assumes by default (this year, plus one after June);
# QVX_SCHOOL_YEAR and QVX_SCHOOL_TODAY (YYYY-MM-DD) override the year and the
# day the attendance reaches up to, and QVX_SCHOOL_STUDENTS the number of
# students (a larger school of the same preset, e.g. large at 20000 for the
# memory benchmark). The school number is 12.
#
# Without DATABASE the school goes into $QVX_DB_NAME; DATABASE is created when
# missing and the read-only account $QVX_DB_USER gets SELECT on it. Earlier
# tables of the same school year are replaced.
#
# The server's settings come from the env file that scripts/mariadb.sh writes:
# source DIR/env first, or set QVX_DB_DIR to DIR. The generator is
# build/qvx-school-gen, built when missing; QVX_SCHOOL_GEN names another one.
set -euo pipefail
# shellcheck source=scripts/school-lib.sh
. "$(dirname "$0")/school-lib.sh"

preset=${1:-}
if ! school_seed "$preset"; then
  echo "usage: $0 small|medium|large [DATABASE]" >&2
  exit 2
fi

if [ -z "${QVX_DB_CLIENT:-}" ] && [ -n "${QVX_DB_DIR:-}" ] && [ -f "$QVX_DB_DIR/env" ]; then
  # shellcheck disable=SC1091
  . "$QVX_DB_DIR/env"
fi
if [ -z "${QVX_DB_CLIENT:-}" ] || [ -z "${QVX_DB_NAME:-}" ]; then
  echo "load-school: no database settings; start a server with scripts/mariadb.sh start DIR and source DIR/env" >&2
  exit 2
fi

database=${2:-$QVX_DB_NAME}
if ! [[ "$database" =~ ^[A-Za-z0-9_]+$ ]]; then
  echo "load-school: database names may hold letters, digits and _ only: $database" >&2
  exit 2
fi

school_generator load-school

args=(--preset "$preset" --seed "$seed")
school_args_add_dates
if [ -n "${QVX_SCHOOL_STUDENTS:-}" ]; then args+=(--students "$QVX_SCHOOL_STUDENTS"); fi

# shellcheck disable=SC2086 # QVX_DB_CLIENT is a command line
if [ "$database" != "$QVX_DB_NAME" ]; then
  $QVX_DB_CLIENT -e "CREATE DATABASE IF NOT EXISTS \`$database\` CHARACTER SET utf8mb4;
    GRANT SELECT ON \`$database\`.* TO '${QVX_DB_USER}'@'localhost';"
fi

start=$(date +%s%N)
# shellcheck disable=SC2086
"$gen" "${args[@]}" | $QVX_DB_CLIENT "$database"
end=$(date +%s%N)

year=${QVX_SCHOOL_YEAR:-}
if [ -z "$year" ]; then
  today=${QVX_SCHOOL_TODAY:-$(date +%F)}
  year=${today%%-*}
  month=${today#*-}
  month=${month%%-*}
  if [ "$((10#$month))" -gt 6 ]; then year=$((year + 1)); fi
fi
echo "load-school: $preset school${QVX_SCHOOL_STUDENTS:+ of $QVX_SCHOOL_STUDENTS students} (number 12, school year $year) loaded into $database" \
  "in $(((end - start) / 1000000)) ms"
