#!/bin/sh
# Takes the wlr-layer-shell protocol definition, which Debian's wayland-protocols lacks, from the
# Debian package that ships it (librust-wayland-protocols-dev carries the wlroots protocols as
# data), unpacked without installing it: build/sources/wlr-protocols/wlr-layer-shell-unstable-v1.xml.
# Usage: scripts/fetch_wlr_protocols.sh [target folder]
set -e
cd "$(dirname "$0")/.."
target=${1:-build/sources/wlr-protocols}
xml=wlr-layer-shell-unstable-v1.xml
[ -f "$target/$xml" ] && exit 0
package=librust-wayland-protocols-dev
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -qq "$package" > /dev/null 2>&1) ||
  { apt-get update -qq > /dev/null 2>&1 && (cd "$work" && apt-get download -qq "$package" > /dev/null); }
dpkg-deb -x "$work"/${package}_*.deb "$work/unpacked"
found=$(find "$work/unpacked" -name "$xml" | head -n 1)
[ -n "$found" ] || { echo "fetch_wlr_protocols: $package carries no $xml" >&2; exit 1; }
mkdir -p "$target"
cp "$found" "$target/$xml"
