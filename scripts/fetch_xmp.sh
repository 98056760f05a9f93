#!/bin/sh
# Unpacks libxmp, the module music library of the Windows build, from Debian's source package
# into build/sources/libxmp (once, scripts/unpack_debian_source.sh), and applies our fixes to it
# (scripts/libxmp/*.patch, each once). The Windows build compiles it in; the fuzz build fuzzes it.
set -e
cd "$(dirname "$0")/.."
scripts/unpack_debian_source.sh libxmp
mkdir -p build/sources/libxmp/.applied
for p in scripts/libxmp/*.patch; do
  name=$(basename "$p")
  [ -f "build/sources/libxmp/.applied/$name" ] && continue
  patch -s -p1 -d build/sources/libxmp < "$p"
  touch "build/sources/libxmp/.applied/$name"
done
