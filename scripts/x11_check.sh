#!/bin/bash
# Runs the Linux build as an XScreenSaver hack (-window-id of the root window) on Xvfb screens and
# checks the picture each present leaves there, on every path a present takes:
#   shared   24-bit screen: the frame drawn straight into the memory the X server reads
#   plain    24-bit screen with VESPERGLEN_NO_SHM=1: the frame converted and sent over the socket
#   depth16  16-bit screen: the frame converted into the screen's own pixels
#   depth30  30-bit screen: the same, ten bits a channel
#   fill     --fill on a wide screen: no bars
#   gl       VESPERGLEN_DEVICE=gl: the OpenGL device presents through EGL, letterboxed
#   window_gone  the window it draws into is destroyed: the saver ends
#   unmapped, covered, dpms  its window is unmapped, covered by another, or the display turned off
#                (DPMS; skipped where the X server has no DPMS, as Xvfb) after it has drawn:
#                no frame is shown from then on and it takes under 1% of a core
# Each screenshot must show the picture (light and varied) and, where it is letterboxed, black
# bars; no shared-memory segment may outlive the runs. Pictures go to build/x11-check.
# Usage: scripts/x11_check.sh [build folder holding vesperglen and its content, default build/test]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
check=build/x11-check
for tool in Xvfb xwininfo xdpyinfo import convert ipcs python3; do
  command -v $tool > /dev/null || { echo "x11_check: $tool is missing (scripts/install_deps.sh ci)" >&2; exit 2; }
done
[ -x "$build/vesperglen" ] || { echo "x11_check: no $build/vesperglen" >&2; exit 2; }
mkdir -p "$check"
rm -f "$check"/*.png "$check"/*.log "$check"/*.frames
segments_before=$(ipcs -m | grep -c '^0x')
. scripts/lib/check_tally.sh
. scripts/lib/x_server.sh
. scripts/lib/process.sh
x_log=$check/xvfb.log

# run NAME SCREEN PICTURE-REGION BAR-REGION-or-none [environment...] [-- saver options...]
run() {
  local name=$1 screen=$2 picture=$3 bar=$4
  shift 4
  local environment=() options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do environment+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  options=("$@")
  start_xvfb "$screen"
  local root
  root=$(xwininfo -root -display ":$display" | awk '/Window id/ { print $4 }')
  env DISPLAY=":$display" SDL_AUDIODRIVER=dummy VESPERGLEN_REGISTRY="$check/registry.reg" "${environment[@]}" \
    VESPERGLEN_FRAME_COUNT="$check/$name.frames" \
    "$build/vesperglen" -window-id "$((root))" "${options[@]}" > "$check/$name.log" 2>&1 &
  local saver=$!
  # The black frame, then the first of the scene (a sanitized build loads for long).
  wait_frames "$check/$name.frames" 120 2
  sleep 2
  DISPLAY=":$display" import -window root "$check/$name.png"
  kill -TERM $saver 2> /dev/null
  wait $saver
  local code=$?
  kill $xvfb 2> /dev/null
  wait $xvfb 2> /dev/null
  read -r mean deviation <<< "$(stats "$check/$name.png" "$picture")"
  if ! awk -v m="$mean" -v d="$deviation" 'BEGIN { exit !(m > 0.15 && d > 0.05) }'; then
    result fail "$name" "the picture is missing (mean $mean, deviation $deviation)"
    return
  fi
  if [ "$bar" != none ]; then
    read -r mean deviation <<< "$(stats "$check/$name.png" "$bar")"
    if ! awk -v m="$mean" 'BEGIN { exit !(m == 0) }'; then
      result fail "$name" "the bar is not black (mean $mean)"
      return
    fi
  fi
  [ $code = 0 ] || { result fail "$name" "SIGTERM ended it with $code"; return; }
  result ok "$name"
}

# A window that the screen saver daemon destroys: the saver must end within five seconds.
window_gone() {
  start_xvfb 1024x768x24
  python3 scripts/lib/x11_window.py ":$display" 1024x768 none 3 0 > "$check/window" &
  local client=$!
  sleep 1
  env DISPLAY=":$display" SDL_AUDIODRIVER=dummy VESPERGLEN_REGISTRY="$check/registry.reg" \
    "$build/vesperglen" -window-id "$(cat "$check/window")" > "$check/window_gone.log" 2>&1 &
  local saver=$!
  local ended=no
  wait_exit $saver 7 && ended=yes
  kill -TERM $saver 2> /dev/null
  wait $saver
  local code=$?
  kill $client $xvfb 2> /dev/null
  wait $client $xvfb 2> /dev/null
  if [ $ended = no ]; then
    result fail window_gone "still running 5 s after its window was destroyed"
  elif [ $code != 0 ]; then
    result fail window_gone "ended with $code"
  else
    result ok window_gone
  fi
}

# unseen NAME CHANGE: the saver draws into a window that, once the saver has shown a frame, goes
# out of sight (CHANGE as scripts/lib/x11_window.py takes it) and is destroyed 9 s later. The
# saver's frame count (VESPERGLEN_FRAME_COUNT) holds the frames shown when the window went unseen
# and at its end: they must be the same.
unseen() {
  local name=$1 change=$2
  start_xvfb 1024x768x24
  if [ "$change" = dpms ] && ! xdpyinfo -display ":$display" -queryExtensions 2> /dev/null | grep -q '^ *DPMS'; then
    echo "SKIP $name: the X server (Xvfb) has no DPMS extension"
    kill $xvfb 2> /dev/null
    wait $xvfb 2> /dev/null
    return
  fi
  # The last case's id must not pass for this one's before the new window is made.
  rm -f "$check/window"
  python3 scripts/lib/x11_window.py ":$display" 1024x768 "$change" signal 9 > "$check/window" &
  local client=$!
  for _ in $(seq 300); do [ -s "$check/window" ] && break; sleep 0.1; done
  if [ ! -s "$check/window" ]; then
    # Without it the saver would draw into a window of its own, which nothing hides.
    result fail "$name" "no X window to draw into (display :$display)"
    kill $client $xvfb 2> /dev/null
    wait $client $xvfb 2> /dev/null
    return
  fi
  env DISPLAY=":$display" SDL_AUDIODRIVER=dummy VESPERGLEN_REGISTRY="$check/registry.reg" \
    VESPERGLEN_FRAME_COUNT="$check/$name.frames" \
    "$build/vesperglen" -window-id "$(cat "$check/window")" > "$check/$name.log" 2>&1 &
  local saver=$!
  # Out of sight only once it draws the scene: a slow start must not find its window already hidden,
  # nor its loading be counted as time unseen.
  wait_frames "$check/$name.frames" 120 2
  sleep 1
  kill -USR1 $client
  sleep 2
  local t0 t1 hz
  hz=$(getconf CLK_TCK)
  t0=$(ticks $saver)
  sleep 5
  t1=$(ticks $saver)
  wait $client 2> /dev/null
  local ended=no
  wait_exit $saver 5 && ended=yes
  kill -TERM $saver 2> /dev/null
  wait $saver 2> /dev/null
  kill $xvfb 2> /dev/null
  wait $xvfb 2> /dev/null
  local before after
  before=$(awk '/^window unseen after/ { print $4 }' "$check/$name.frames" 2> /dev/null)
  after=$(head -n 1 "$check/$name.frames" 2> /dev/null)
  if [ -z "$before" ] || [ -z "$after" ]; then
    result fail "$name" "it never counted its window unseen, or not its end (see $check/$name.frames)"
  elif [ "$before" = 0 ]; then
    result fail "$name" "no frame was shown before the window went out of sight"
  elif [ "$after" != "$before" ]; then
    result fail "$name" "$((after - before)) frames were shown while nobody could see them"
  elif ! awk -v t=$((t1 - t0)) -v hz="$hz" 'BEGIN { exit !(100 * t / hz / 5 < 1) }'; then
    result fail "$name" "it took $((t1 - t0)) ticks of $((hz * 5)) (over 1% of a core) unseen"
  elif [ $ended = no ]; then
    result fail "$name" "still running after its window was destroyed"
  else
    result ok "$name"
  fi
}

run shared 1920x1080x24 1440x1080+240+0 200x1080+0+0 -- --fit
run plain 1920x1080x24 1440x1080+240+0 200x1080+0+0 VESPERGLEN_NO_SHM=1 -- --fit
run depth16 800x600x16 800x600+0+0 none
run depth30 800x600x30 800x600+0+0 none
run fill 1920x1080x24 1920x1080+0+0 none -- --fill
# The OpenGL device through EGL on the X window (Mesa's llvmpipe here), scaled into it with bars.
run gl 1920x1080x24 1440x1080+240+0 200x1080+0+0 VESPERGLEN_DEVICE=gl -- -v --fit
window_gone
unseen unmapped unmap
unseen covered cover
unseen dpms dpms
if [ "$(ipcs -m | grep -c '^0x')" -gt "$segments_before" ]; then
  result fail segments "shared-memory segments were left behind: $(ipcs -m | tail -n +4)"
else
  result ok segments
fi
echo "x11_check: $passed passed, $failed failed"
[ $failed = 0 ]
