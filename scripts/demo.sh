#!/usr/bin/env bash
# The bridge's main job on a sample school, from a fresh machine:
# installs the packages, builds, starts a throwaway MariaDB server, loads the
# medium sample school into it, runs the whole extraction (every table, then
# the attendance through the cache into an update file) into out/demo/import
# and stops the server again. The import files, status files, state file,
# attendance cache and log stay there. QVX_DEMO_ARGS adds options to the run,
# for example QVX_DEMO_ARGS=--demo for the tables alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"

out="$root/out/demo"
rm -rf "$out"
mkdir -p "$out"
dbdir=$(mktemp -d /tmp/qvx-demo-db.XXXXXX)
cleanup() { "$root/scripts/mariadb.sh" stop "$dbdir" || true; rm -rf "$dbdir"; }
trap cleanup EXIT
"$root/scripts/mariadb.sh" start "$dbdir"
# shellcheck disable=SC1091
. "$dbdir/env"
"$root/scripts/load-school.sh" medium

echo "== running: quorvex-bridge run (host messages in $out/host-messages.txt)"
set +e
# shellcheck disable=SC2086
"$root/build/quorvex-bridge" run ${QVX_DEMO_ARGS:-} --path="$out/import" --dsn="$QVX_DSN" \
  --user="$QVX_DB_USER" --pwd="$QVX_DB_PASSWORD" --school="${QVX_DEMO_SCHOOL:-12}" \
  >"$out/host-messages.txt" 2>&1
rc=$?
set -e
grep -E '^(inc_progress|warning|error)' "$out/host-messages.txt" | tail -n 8 || true
tail -n 2 "$out/host-messages.txt"
echo
echo "== exit code $rc; the import files are in $out/import:"
ls -l "$out/import" || true
echo "status: $(tr '\t\r' ' ' <"$out/import/BridgeStatus.tmp" 2>/dev/null)"
exit $rc
