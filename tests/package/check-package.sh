#!/usr/bin/env bash
# Checks a built Debian package (argument: the .deb): its control fields, its
# layout once unpacked into a throwaway root, that the unpacked program runs
# through its /usr/bin link and names a guide that exists beside it, that the
# program is hardened, and that lintian finds no error. Exits non-zero on the
# first failed check.
set -euo pipefail
deb=$(realpath "$1")
failed() {
  echo "package check FAILED: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
# The program must not write into the user's real home while it is checked.
export HOME=$work/home
mkdir -p "$HOME"

echo "-- control fields"
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$(basename "$deb")" = "quorvex-bridge_${version}_$(dpkg-deb -f "$deb" Architecture).deb" ] ||
  failed "file name $(basename "$deb") does not match version $version"
for lib in libqt6core6 libodbc2 libsqlite3-0 libc6; do
  [[ ", $depends," =~ ,\ ${lib}[\ ,] ]] || failed "Depends lacks $lib: $depends"
done
[[ "$recommends" == *odbc-mariadb* ]] || failed "Recommends lacks odbc-mariadb: $recommends"

echo "-- layout"
program=$root/usr/lib/quorvex-bridge/quorvex-bridge
[ -x "$program" ] || failed "no program at /usr/lib/quorvex-bridge/quorvex-bridge"
[ -L "$root/usr/bin/quorvex-bridge" ] || failed "/usr/bin/quorvex-bridge is not a link"
[ "$(readlink "$root/usr/bin/quorvex-bridge")" = "../lib/quorvex-bridge/quorvex-bridge" ] ||
  failed "/usr/bin/quorvex-bridge links to $(readlink "$root/usr/bin/quorvex-bridge")"
for f in usr/share/man/man1/quorvex-bridge.1.gz usr/share/doc/quorvex-bridge/copyright \
  usr/share/doc/quorvex-bridge/changelog.gz usr/share/doc/quorvex-bridge/README.md \
  usr/share/doc/quorvex-bridge/examples/odbc.ini; do
  [ -s "$root/$f" ] || failed "missing /$f"
done
grep -q '^Driver=MariaDB Unicode' "$root/usr/share/doc/quorvex-bridge/examples/odbc.ini" ||
  failed "the odbc.ini example names no MariaDB driver"
zcat "$root/usr/share/man/man1/quorvex-bridge.1.gz" | grep -q "^\.TH QUORVEX-BRIDGE 1 .*quorvex-bridge $version" ||
  failed "the manual page does not carry version $version"

echo "-- the installed program: version"
# Started through the /usr/bin link: the guide must be found beside the link's
# target, not in the link's folder.
reply=$("$root/usr/bin/quorvex-bridge" version) || failed "version exited with $?"
line=$(printf '%s\n' "$reply" | grep $'^version\t') || failed "no version line in: $reply"
IFS=$'\t' read -r _ alias reported minversion name guide <<<"$line"
echo "   $alias $reported $minversion $name $guide"
[ "$reported" = "$version" ] || failed "the program reports version $reported, the package $version"
[ "$guide" = "$(realpath "$root")/usr/lib/quorvex-bridge/help/QuorvexGuide.pdf" ] ||
  failed "the guide path is $guide"
[ -f "$guide" ] || failed "the guide $guide does not exist"
[ "$(head -c 5 "$guide")" = "%PDF-" ] || failed "the guide $guide is not a PDF"

echo "-- the installed program: help"
status=0
"$root/usr/bin/quorvex-bridge" help >"$work/help.out" 2>"$work/help.err" || status=$?
[ $status -eq 1 ] || failed "help exited with $status, not 1"
grep -q '^Usage: quorvex-bridge \[command\] .*\[--masterfolder=value\]' "$work/help.err" ||
  failed "help printed no usage: $(cat "$work/help.err")"

echo "-- hardening"
# What hardening-check (devscripts) looks at, read with readelf: a
# position-independent executable, a read-only relocation table resolved at
# start, the stack protector and fortified libc functions.
# (Read whole first: grep -q would end the pipe early, and pipefail would
# count readelf's broken pipe as a failure.)
header=$(readelf -h "$program")
dynamic=$(readelf -d "$program")
segments=$(readelf -lW "$program")
symbols=$(readelf --dyn-syms -W "$program")
grep -q 'Type: *DYN' <<<"$header" || failed "the program is not position-independent"
grep -q 'Flags:.*PIE' <<<"$dynamic" || failed "the program is not marked PIE"
grep -q 'GNU_RELRO' <<<"$segments" || failed "the program has no RELRO segment"
grep -Eq '\(BIND_NOW\)|Flags:.* NOW' <<<"$dynamic" || failed "the program is not bound at start"
grep -q ' __stack_chk_fail@' <<<"$symbols" || failed "the program has no stack protector"
grep -Eq ' __[a-z0-9_]+_chk@' <<<"$symbols" || failed "the program uses no fortified functions"
hardening=$(lintian -I --tags hardening-no-relro,hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-pie "$deb") ||
  failed "lintian failed on the hardening tags"
[ -z "$hardening" ] || failed "lintian reports: $hardening"

echo "-- lintian"
lintian --fail-on error "$deb" || failed "lintian reports errors"
echo "package check passed: $deb"
