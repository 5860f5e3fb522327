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
root=$(cd "$(dirname "$0")/.." && pwd)

preset=${1:-}
folder=${2:-}
password=${3:-}
case "$preset" in
  small) seed=20271 ;;
  medium) seed=20272 ;;
  large) seed=20273 ;;
  *) preset="" ;;
esac
if [ -z "$preset" ] || [ -z "$folder" ]; then
  echo "usage: $0 small|medium|large FOLDER [PASSWORD]" >&2
  exit 2
fi

gen=${QVX_SCHOOL_GEN:-$root/build/qvx-school-gen}
if [ ! -x "$gen" ]; then
  echo "make-access-school: building the generator"
  if [ ! -f "$root/build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/build" >/dev/null
  fi
  cmake --build "$root/build" --target qvx-school-gen -j"$(nproc)" >/dev/null
  gen=$root/build/qvx-school-gen
fi

args=(--preset "$preset" --seed "$seed" --format access --output "$folder")
if [ -n "${QVX_SCHOOL_YEAR:-}" ]; then args+=(--year "$QVX_SCHOOL_YEAR"); fi
if [ -n "${QVX_SCHOOL_TODAY:-}" ]; then args+=(--today "$QVX_SCHOOL_TODAY"); fi
if [ -n "$password" ]; then args+=(--password "$password"); fi

start=$(date +%s%N)
"$gen" "${args[@]}"
end=$(date +%s%N)
echo "make-access-school: $preset school (number 12) written to $folder" \
  "in $(((end - start) / 1000000)) ms"
