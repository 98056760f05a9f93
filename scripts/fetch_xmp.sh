#!/bin/sh
# Unpacks libxmp, the module music library of the Windows build, from Debian's source package
# into build/sources/libxmp with our fixes (scripts/libxmp/*.patch), once
# (scripts/unpack_debian_source.sh). The Windows build compiles it in; the fuzz build fuzzes it.
set -e
cd "$(dirname "$0")/.."
scripts/unpack_debian_source.sh libxmp
