#!/bin/sh
# Builds the installable packages into build/packages/: the Debian package
# (vesperglen_<version>_amd64.deb, from debian/, checked with lintian) and the Windows installer
# (Vesperglen-<version>-setup.exe, by scripts/package_windows.sh). Installs what it needs when
# missing. The Debian package is built from a copy of the tree's files (tracked and new, not
# ignored ones) in build/packages/source, so the tree's own build folders stay out of it; ccache
# keeps a second build quick.
#   VG_JOBS  parallel jobs (default 2)
set -e
cd "$(dirname "$0")/.."
scripts/install_deps.sh package
out=build/packages
mkdir -p "$out"

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
resource_version=$(sed -n 's/^#define VESPERGLEN_VERSION_TEXT "\([0-9.]*\)\.0"$/\1/p' resources/resource.h)
if [ "$version" != "$resource_version" ]; then
  echo "package.sh: debian/changelog says $version, resources/resource.h $resource_version" >&2
  exit 1
fi

# ---- The Debian package -----------------------------------------------------------------
# The wlroots protocols come from a Debian package unpacked at configure time; fetched here, so
# the package build itself downloads nothing.
scripts/fetch_wlr_protocols.sh
source=$out/source/vesperglen-$version
rm -rf "$out/source"
mkdir -p "$source/build/sources"
git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - | tar -xf - -C "$source"
cp -r build/sources/wlr-protocols "$source/build/sources/"
if command -v ccache > /dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
(cd "$source" && DEB_BUILD_OPTIONS="parallel=${VG_JOBS:-2} ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b -uc -us)
deb=vesperglen_${version}_amd64.deb
mv "$out/source/$deb" "$out/$deb"
rm -rf "$out/source"
echo "package.sh: lintian on $deb"
lintian --fail-on error --info "$out/$deb"
echo "package.sh: built $out/$deb"

# ---- The Windows installer --------------------------------------------------------------
if [ -x scripts/package_windows.sh ]; then
  scripts/package_windows.sh
  echo "package.sh: built $out/Vesperglen-$version-setup.exe"
else
  echo "package.sh: scripts/package_windows.sh is missing: no Windows installer built" >&2
fi
