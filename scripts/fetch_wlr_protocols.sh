#!/bin/sh
# Takes the wlroots protocol definitions the Wayland driver speaks beyond Debian's
# wayland-protocols (layer shell, output power management) from the Debian package that ships
# them (librust-wayland-protocols-dev carries the wlroots protocols as data), unpacked without
# installing it, into build/sources/wlr-protocols.
# Usage: scripts/fetch_wlr_protocols.sh [target folder]
set -e
cd "$(dirname "$0")/.."
target=${1:-build/sources/wlr-protocols}
files="wlr-layer-shell-unstable-v1.xml wlr-output-power-management-unstable-v1.xml"
missing=""
for xml in $files; do [ -f "$target/$xml" ] || missing="$missing $xml"; done
[ -n "$missing" ] || exit 0
package=librust-wayland-protocols-dev
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -qq "$package" > /dev/null 2>&1) ||
  { apt-get update -qq > /dev/null 2>&1 && (cd "$work" && apt-get download -qq "$package" > /dev/null); }
dpkg-deb -x "$work"/${package}_*.deb "$work/unpacked"
mkdir -p "$target"
for xml in $files; do
  found=$(find "$work/unpacked" -name "$xml" | head -n 1)
  [ -n "$found" ] || { echo "fetch_wlr_protocols: $package carries no $xml" >&2; exit 1; }
  cp "$found" "$target/$xml"
done
