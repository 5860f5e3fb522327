#!/usr/bin/env bash
# Installs every Debian package the bridge needs to build, test and run.
# Safe to run again: packages already present are not fetched twice.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang-format
  qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  unixodbc unixodbc-dev odbc-mariadb
  mariadb-server mariadb-client
  mdbtools-dev libmdb3 mdbtools
  libsqlite3-dev sqlite3
  faketime
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q "${missing[@]}"
