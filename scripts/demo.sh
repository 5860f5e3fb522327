#!/usr/bin/env bash
# The bridge's main job on a sample school, from a fresh machine:
# installs the packages, builds, starts a throwaway MariaDB server, loads the
# medium sample school into it, runs the extraction into out/demo/import and
# stops the server again. The import files, status files and log stay there.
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

echo "== running: quorvex-bridge run --demo"
set +e
"$root/build/quorvex-bridge" run --demo --path="$out/import" --dsn="$QVX_DSN" \
  --user="$QVX_DB_USER" --pwd="$QVX_DB_PASSWORD" --school="${QVX_DEMO_SCHOOL:-12}"
rc=$?
set -e
echo
echo "== exit code $rc; the import files are in $out/import:"
ls -l "$out/import" || true
exit $rc
