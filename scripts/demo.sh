#!/usr/bin/env bash
# The bridge's main job on a sample school, from a fresh machine:
# installs the packages, builds, writes the medium sample school as a folder
# of Access databases (out/demo/school, no database server needed) and runs
# the whole extraction on it (every table, then the attendance through the
# cache into an update file) into out/demo/import. The import files, status
# files, state file, attendance cache and log stay there.
#
#   scripts/demo.sh            the Access folder
#   scripts/demo.sh mariadb    the same school loaded into a throwaway MariaDB
#                              server, which is stopped again afterwards
#
# QVX_DEMO_ARGS adds options to the run, for example QVX_DEMO_ARGS=--demo for
# the tables alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source_kind=${1:-access}
case "$source_kind" in
  access | mariadb) ;;
  *)
    echo "usage: $0 [access|mariadb]" >&2
    exit 2
    ;;
esac

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"

out="$root/out/demo"
rm -rf "$out"
mkdir -p "$out"
dbdir=""
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
  if [ -n "$dbdir" ]; then
    "$root/scripts/mariadb.sh" stop "$dbdir" || true
    rm -rf "$dbdir"
  fi
}
trap cleanup EXIT

if [ "$source_kind" = access ]; then
  password=demo-secret
  "$root/scripts/make-access-school.sh" medium "$out/school" "$password"
  connection=(--masterfolder="$out/school" --pwd="$password")
else
  dbdir=$(mktemp -d /tmp/qvx-demo-db.XXXXXX)
  "$root/scripts/mariadb.sh" start "$dbdir"
  # shellcheck disable=SC1091
  . "$dbdir/env"
  "$root/scripts/load-school.sh" medium
  connection=(--dsn="$QVX_DSN" --user="$QVX_DB_USER" --pwd="$QVX_DB_PASSWORD")
fi

echo "== running: quorvex-bridge run on the $source_kind sample (host messages in $out/host-messages.txt)"
set +e
# shellcheck disable=SC2086
"$root/build/quorvex-bridge" run ${QVX_DEMO_ARGS:-} --path="$out/import" "${connection[@]}" \
  --school="${QVX_DEMO_SCHOOL:-12}" >"$out/host-messages.txt" 2>&1
rc=$?
set -e
grep -E '^(inc_progress|warning|error)' "$out/host-messages.txt" | tail -n 8 || true
tail -n 2 "$out/host-messages.txt"
echo
echo "== exit code $rc; the import files are in $out/import:"
ls -l "$out/import" || true
echo "status: $(tr '\t\r' ' ' <"$out/import/BridgeStatus.tmp" 2>/dev/null)"
exit $rc
