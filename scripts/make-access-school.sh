#!/usr/bin/env bash
# Writes a generated sample Quorvex school as a folder of Access databases.
#
#   scripts/make-access-school.sh PRESET FOLDER [PASSWORD]
#
# The same school as scripts/load-school.sh loads into MariaDB (same preset,
# seed, school year and day), written as FOLDER/<database>/<database>.mdb,
# one Jet file per Quorvex database; no server is needed. PASSWORD, when
# given, becomes the database password of every file. QVX_SCHOOL_YEAR and
# QVX_SCHOOL_TODAY (YYYY-MM-DD) override the year and the day the attendance
# reaches up to. The generator is build/qvx-school-gen, built when missing;
# QVX_SCHOOL_GEN names another one.
set -euo pipefail
# shellcheck source=scripts/school-lib.sh
. "$(dirname "$0")/school-lib.sh"

preset=${1:-}
folder=${2:-}
password=${3:-}
if ! school_seed "$preset" || [ -z "$folder" ]; then
  echo "usage: $0 small|medium|large FOLDER [PASSWORD]" >&2
  exit 2
fi

school_generator make-access-school

args=(--preset "$preset" --seed "$seed" --format access --output "$folder")
school_args_add_dates
if [ -n "$password" ]; then args+=(--password "$password"); fi

start=$(date +%s%N)
"$gen" "${args[@]}"
end=$(date +%s%N)
echo "make-access-school: $preset school (number 12) written to $folder" \
  "in $(((end - start) / 1000000)) ms"
