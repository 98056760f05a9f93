#!/bin/sh
# Builds the Windows setup program, build/packages/Vesperglen-<version>-setup.exe, with NSIS: the
# 32-bit release saver and its content (see platform/windows/installer.nsi for what it installs).
# Reuses the build of scripts/build_windows.sh when it is there, else makes it first.
# Usage: scripts/package_windows.sh [win32|win64]   (default win32, the release; win64 makes
#   Vesperglen-<version>-win64-setup.exe, a 64-bit setup of the 64-bit build)
set -e
cd "$(dirname "$0")/.."
arch=${1:-win32}
case "$arch" in
  win32|win64) ;;
  *) echo "usage: scripts/package_windows.sh [win32|win64]" >&2; exit 2 ;;
esac
scripts/install_deps.sh ci
[ -f "build/$arch/CMakeCache.txt" ] || scripts/build_windows.sh "$arch"
cmake --build "build/$arch" -j"${VG_JOBS:-2}" --target installer
mkdir -p build/packages
for setup in "build/$arch"/Vesperglen-*-setup.exe; do
  name=$(basename "$setup")
  [ "$arch" = win32 ] || name=${name%-setup.exe}-$arch-setup.exe
  cp "$setup" "build/packages/$name"
  echo "build/packages/$name"
done
