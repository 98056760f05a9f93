#!/bin/sh
# Installs the Debian packages the build, the tests and the runs need, when any is missing.
# Usage: scripts/install_deps.sh [run|test|wayland|desktops|package|ci]
set -e
mode=${1:-test}
packages="build-essential cmake pkg-config libsdl2-dev libjpeg-dev libstb-dev libvorbis-dev libopenmpt-dev
  libgtest-dev fonts-dejavu-core locales"
# The light that follows the sun finds the place in the time-zone tables.
packages="$packages tzdata"
packages="$packages libmpg123-dev libdbus-1-dev dbus-daemon"
# The OpenGL device: libepoxy to build, EGL with Mesa's drivers (llvmpipe without a GPU) to run and
# to test without a display.
packages="$packages libepoxy-dev libegl1 libegl-mesa0 libgl1-mesa-dri"
packages="$packages libwayland-dev wayland-protocols"
# The X11 host's Xlib calls (libX11, MIT-SHM and DPMS from libXext, the refresh rate from XRandR),
# loaded at run time.
packages="$packages libx11-dev libxext-dev libxrandr-dev"
# The documentation page made from the README.
packages="$packages cmark-gfm"
# Headless compositors (with and without layer shell), screenshots, key presses and a window for
# scripts/wayland_check.sh; a D-Bus client (python3-gi) for scripts/idle_check.sh.
wayland_check="sway weston grim wtype foot imagemagick python3-gi"
# The Debian package (scripts/package.sh) and its check under the XScreenSaver daemon
# (scripts/package_check.sh).
package="debhelper dpkg-dev fakeroot lintian ccache xscreensaver xscreensaver-data xvfb x11-utils imagemagick"
case "$mode" in
  run) packages="$packages imagemagick" ;;
  test) ;;
  wayland) packages="$packages $wayland_check" ;;
  # KWin and Mutter for scripts/idle_check.sh's cases on them (some 370 MB, so not in CI).
  desktops) packages="$packages $wayland_check kwin-wayland mutter" ;;
  package) packages="$packages $package" ;;
  ci) packages="$packages clang libclang-rt-14-dev patch mingw-w64 xvfb x11-utils xdotool imagemagick sox wine wine64
    python3 file icoutils xserver-xephyr nsis $wayland_check $package" ;;
esac
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
fi
# The Wine check runs the 32-bit release too where Debian's wine32 installs (an i386 foreign
# architecture); where it does not, the check skips that run and says so.
if [ "$mode" = ci ] && [ "$(dpkg --print-architecture)" = amd64 ] &&
   ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  if $SUDO dpkg --add-architecture i386 && $SUDO apt-get update -qq &&
     DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq wine32:i386 >/dev/null; then
    echo "Installed wine32:i386"
  else
    echo "wine32:i386 could not be installed: the Wine check will skip the 32-bit build"
  fi
fi
# The clock tests and runs compare a 12-hour and a 24-hour locale.
for loc in en_US de_DE; do
  locale -a 2>/dev/null | grep -qi "^$loc.utf-\?8$" && continue
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
done
