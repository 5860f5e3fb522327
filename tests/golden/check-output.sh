#!/usr/bin/env bash
# Golden output: the bridge writes exactly the files kept under tests/golden.
#
#   tests/golden/check-output.sh [--update] [PROGRAM]
#
# Loads the small sample school for the pinned day into a database of its own
# (qvx_golden) and walks the pinned runs of scripts/output-runs.sh (the ones
# bench/compare-output.sh walks) with PROGRAM (default build/quorvex-bridge).
# After each step N what the import folder holds (table files, master, update
# files, SchoolConfig.xml, status files, the attendance cache as its sorted
# dump; no logs) is compared byte for byte with tests/golden/small/stepN.
# Exits 0 when all match, 1 with a unified diff of what differs.
#
# --update writes the output into tests/golden/small instead: a change that is
# meant to alter the output commits the new golden files with it, so that the
# difference is reviewed with the change. The school comes from
# tools/qvx-school-gen with the small preset's seed, so a change to the
# generator changes the golden files too.
#
# The server comes from scripts/mariadb.sh: source DIR/env first, or set
# QVX_DB_DIR to DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
golden=$root/tests/golden/small

update=0
if [ "${1:-}" = "--update" ]; then
  update=1
  shift
fi
program=${1:-$root/build/quorvex-bridge}
[ -x "$program" ] || { echo "check-output: $program is missing; build it first (scripts/build.sh)" >&2; exit 2; }

# The golden files hold one day and one fresh school: no overrides.
unset QVX_COMPARE_DAY QVX_BENCH_KEEP
# shellcheck source=scripts/output-runs.sh
. "$root/scripts/output-runs.sh"
output_setup check-output
output_school small qvx_golden

work=$(mktemp -d /tmp/qvx-golden.XXXXXX)
trap 'rm -rf "$work"' EXIT

failed=0
for n in $output_steps; do
  output_prepare_step "$n"
  what=$(output_step_name "$n")
  code=0
  output_run "$program" "$work/import" "$n" "$work/run.$n.out" || code=$?
  if [ "$code" -ne 0 ]; then
    echo "step $n ($what): the run FAILED with exit status $code"
    tail -20 "$work/run.$n.out"
    failed=1
  fi
  output_snapshot "$work/import" "$work/step$n"
  if [ "$update" = 1 ]; then
    continue
  fi
  if diff -r -u "$golden/step$n" "$work/step$n" >"$work/diff.$n"; then
    echo "step $n ($what): as the golden files, $(find "$work/step$n" -type f | wc -l) files"
  else
    echo "step $n ($what): DIFFERENT from tests/golden/small/step$n (- golden, + this run)"
    head -200 "$work/diff.$n"
    lines=$(wc -l <"$work/diff.$n")
    [ "$lines" -le 200 ] || echo "... $((lines - 200)) more lines of differences"
    failed=1
  fi
done

if [ "$update" = 1 ]; then
  if [ "$failed" -ne 0 ]; then
    echo "check-output: a run failed; the golden files are left as they were" >&2
    exit 1
  fi
  rm -rf "$golden"
  mkdir -p "$golden"
  for n in $output_steps; do
    cp -a "$work/step$n" "$golden/step$n"
  done
  echo "check-output: golden files written to tests/golden/small; review and commit them with the change"
  exit 0
fi
if [ "$failed" -ne 0 ]; then
  echo "check-output: the output differs from the golden files" \
    "(tests/golden/check-output.sh --update writes the new ones, if the change is meant)"
  exit 1
fi
echo "check-output: the output matches the golden files"
