#!/usr/bin/env bash
# Builds the Debian package build/quorvex-bridge_<version>_<arch>.deb (or into
# the build folder given as first argument; extra arguments go to cmake's
# configure step). Its version is the bridge's own; its dependencies are
# computed by dpkg-shlibdeps from the libraries the program links.
# Prints the path of the package as its last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true

"$root/scripts/build.sh" "$dir" "$@" >&2
(cd "$dir" && cpack -G DEB >&2)

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake")
deb="$dir/quorvex-bridge_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
  echo "package.sh: $deb was not made" >&2
  exit 1
fi
echo "$deb"
