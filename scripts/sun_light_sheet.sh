#!/bin/sh
# Makes docs/sun_light.png: the light that follows the sun at Berlin on 21 June (sunrise, noon,
# sunset, night), for two scenes, from recorded frames of the saver, side by side.
# Usage: scripts/sun_light_sheet.sh [BUILD_DIR]   (a build with the vesperglen and content targets)
set -e
cd "$(dirname "$0")/.."
build=${1:-build/run}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TZ=Europe/Berlin
export VESPERGLEN_FRAME_MS=20 VESPERGLEN_FRAMES=2 VESPERGLEN_CAPTURE="$work/frames"
export VESPERGLEN_REGISTRY="$work/user.reg"
unset DISPLAY WAYLAND_DISPLAY
tiles=""
for scene in 1 3; do
  for light in "04:50 sunrise" "13:00 noon" "21:30 sunset" "01:00 night"; do
    set -- $light
    # Start scene $scene, the light following the sun, no music or sounds.
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n"settings"=hex:06,00,00,00,50,00,00,00,02,00,00,00,0%d,00,00,00,00,00,00,00\n' \
      "$scene" > "$VESPERGLEN_REGISTRY"
    rm -rf "$VESPERGLEN_CAPTURE" && mkdir "$VESPERGLEN_CAPTURE"
    VESPERGLEN_WALL_CLOCK="2026-06-21 $1" "$build/vesperglen" /s
    cp "$VESPERGLEN_CAPTURE/frame_000001.png" "$work/$scene-$2.png"
    label="$2, $1"
    [ "$scene" = 1 ] || label=""
    tiles="$tiles|$label|$work/$scene-$2.png"
  done
done
# Labels under the first row only; the second row shows the same times.
IFS='|'
set -- $tiles
shift
while [ $# -ge 2 ]; do
  montage_args="${montage_args:+$montage_args|}-label|$1|$2"
  shift 2
done
set -- $montage_args
montage -font DejaVu-Sans -pointsize 15 "$@" -tile 4x2 -geometry 320x240+3+3 -background white \
  -depth 8 "$work/sheet.png"
convert "$work/sheet.png" -colors 256 png8:docs/sun_light.png
echo "sun_light_sheet: docs/sun_light.png"
