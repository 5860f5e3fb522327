#!/usr/bin/env bash
# The whole test run, as CI does it on a fresh machine:
#   1. install the Debian packages the project needs
#   2. format check of our sources
#   3. build, and run the unit tests
#   4. an AddressSanitizer/UndefinedBehaviorSanitizer build running the unit tests
#      (QVX_SKIP_SANITIZER=1 skips it for a quick local run)
#   5. start a throwaway MariaDB server, load the small sample school and run
#      the integration tests against it
#   6. golden output on the small school: this build writes byte for byte the
#      files kept under tests/golden (tests/golden/check-output.sh); the server
#      is stopped afterwards
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/install-deps.sh"

export LC_ALL=C.UTF-8
status=0

# Real Access files that no one here wrote, read by the Access provider's
# tests; they are kept beside the repository, never in it.
if [ -z "${QVX_ACCESS_TESTDATA:-}" ] && [ -d "$root/../shared/testdata/access" ]; then
  QVX_ACCESS_TESTDATA=$(cd "$root/../shared/testdata/access" && pwd)
fi
if [ -n "${QVX_ACCESS_TESTDATA:-}" ] && [ -d "$QVX_ACCESS_TESTDATA" ]; then
  export QVX_ACCESS_TESTDATA
  echo "== real Access files: $QVX_ACCESS_TESTDATA"
else
  echo "!! WARNING: no folder of real Access files (../shared/testdata/access, or set"
  echo "!! QVX_ACCESS_TESTDATA): the tests that read them are SKIPPED"
fi

echo "== format check"
"$root/scripts/format.sh" --check || { echo "format check FAILED (run scripts/format.sh)"; status=1; }

echo "== build"
"$root/scripts/build.sh" "$root/build"

echo "== unit tests"
ctest --test-dir "$root/build" -L unit --output-on-failure -j"$(nproc)" || status=1

# The Debian package: built from the build above, unpacked into a throwaway
# root where the installed program must run and find its guide; lintian.
echo "== Debian package"
if deb=$("$root/scripts/package.sh" "$root/build" | tail -n 1); then
  "$root/tests/package/check-package.sh" "$deb" || status=1
else
  echo "package build FAILED"; status=1
fi

if [ "${QVX_SKIP_SANITIZER:-0}" != "1" ]; then
  echo "== sanitizer build and unit tests"
  "$root/scripts/build.sh" "$root/build-asan" -DQVX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" -L unit --output-on-failure -j"$(nproc)" || status=1
fi

echo "== integration tests against a throwaway MariaDB server"
dbdir=$(mktemp -d /tmp/qvx-db.XXXXXX)
cleanup() { "$root/scripts/mariadb.sh" stop "$dbdir" || true; rm -rf "$dbdir"; }
trap cleanup EXIT
"$root/scripts/mariadb.sh" start "$dbdir"
# shellcheck disable=SC1091
. "$dbdir/env"
if [ -x "$root/scripts/load-school.sh" ]; then
  "$root/scripts/load-school.sh" small
fi
ctest --test-dir "$root/build" -L integration --output-on-failure || status=1

# The files a run writes on the small school, against the golden files kept
# in the repository (a change meant to alter them commits the new ones).
echo "== golden output (small school)"
"$root/tests/golden/check-output.sh" "$root/build/quorvex-bridge" || status=1

if [ $status -ne 0 ]; then
  echo "tests FAILED"
fi
exit $status
