#!/bin/sh
# Unpacks Debian source packages into build/sources/<package> (each once), adding deb-src entries
# for the machine's own Debian mirror when apt has none, and applies our fixes to each
# (scripts/<package>/*.patch, each once). Libraries the Windows build compiles in come from here:
# libxmp, libogg, libvorbis and libjpeg-turbo.
# Usage: scripts/unpack_debian_source.sh PACKAGE...
set -e
cd "$(dirname "$0")/.."
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
add_source_entries() {
  entries=/etc/apt/sources.list.d/vesperglen-deb-src
  for f in /etc/apt/sources.list.d/*.sources; do
    [ "$f" = "$entries.sources" ] || awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done | $SUDO tee "$entries.sources" > /dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list | $SUDO tee "$entries.list" > /dev/null
  fi
  $SUDO apt-get update -qq
}
for package in "$@"; do
  [ -d "build/sources/$package" ] && continue
  apt-cache showsrc "$package" 2> /dev/null | grep -q "^Package: $package\$" || add_source_entries
  rm -rf build/sources/unpack
  mkdir -p build/sources/unpack
  (cd build/sources/unpack && apt-get source -qq "$package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
  mv build/sources/unpack/"$package"-*/ "build/sources/$package"
  rm -rf build/sources/unpack
done
for package in "$@"; do
  mkdir -p "build/sources/$package/.applied"
  for p in scripts/"$package"/*.patch; do
    [ -f "$p" ] || continue
    name=$(basename "$p")
    [ -f "build/sources/$package/.applied/$name" ] && continue
    patch -s -p1 -d "build/sources/$package" < "$p"
    touch "build/sources/$package/.applied/$name"
  done
done
