#!/bin/bash
# Runs the Linux build as a native Wayland client on a headless sway (pixman renderer, no input
# devices), as an ordinary user since sway refuses root, and checks it with grim screenshots:
#   one_output       /s on one 1920x1080 output: the picture with black bars; a key (wtype) ends it
#                    with 0 and the settings are saved
#   two_outputs      an output added while it runs (swaymsg create_output), 2560x1440 at scale 2:
#                    both show the picture, the scaled one from buffers of its pixel size (not
#                    magnified from its logical size)
#   gl_outputs       one output, then two as above, with the OpenGL device (llvmpipe) drawing into
#                    each surface itself: the picture out to its edges between bars; a key ends it
#                    with 0
#   outputs_come_and_go  on a sway nested in the headless one, whose outputs are windows there:
#                    an output that goes (its window closed) and one that comes (create_output)
#                    do not end the run, and both outputs show the picture
#   many_outputs     eleven outputs (640x480 each), with either device: every one shows the picture
#   background       --background beneath a window (foot): the picture around the window; a key
#                    does not end it, SIGTERM does
#   output_off       the output off (dpms off, or the compositor paused where sway cannot turn a
#                    headless output off): no frames drawn and the saver's CPU near zero; on again:
#                    drawing resumes
#   no_layer_shell   on weston (no layer shell): /s as a full-screen window; --background says it
#                    has no background layer and ends at once with status 1
#   sigterm          SIGTERM: exit 0, the time taken printed (goal 100 ms; over 1 s fails)
#   compositor_gone  sway killed: exit 0, the settings saved
# Pictures and logs go to build/wayland-check. Without sway, grim, wtype or foot (and no way to
# install them) it says so and skips.
# Usage: scripts/wayland_check.sh [build folder holding vesperglen and its content, default build/test]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
check=build/wayland-check
[ -x "$build/vesperglen" ] || { echo "wayland_check: no $build/vesperglen" >&2; exit 2; }
tools_present() {
  for tool in sway swaymsg grim wtype foot convert setpriv; do command -v $tool > /dev/null || return 1; done
}
tools_present || scripts/install_deps.sh wayland > /dev/null 2>&1
if ! tools_present; then
  echo "wayland_check: SKIPPED: sway, grim, wtype, foot or ImageMagick is missing (scripts/install_deps.sh wayland)"
  exit 0
fi
mkdir -p "$check"
rm -f "$check"/*.png "$check"/*.log
. scripts/lib/check_tally.sh
. scripts/lib/process.sh

. scripts/lib/headless_sway.sh
sway_setup
copy_build "$build" app
registry=$runtime/registry.reg
count=$runtime/frames
saver=""
saver_env=()
cleanup() {
  [ -n "$saver" ] && kill -KILL "$saver" 2> /dev/null
  sway_cleanup
  wait 2> /dev/null
}
trap cleanup EXIT

# start_saver NAME ARGUMENTS...
start_saver() {
  local name=$1
  shift
  rm -f "$count"
  as_user SDL_AUDIODRIVER=dummy VESPERGLEN_REGISTRY="$registry" VESPERGLEN_FRAME_COUNT="$count" "${saver_env[@]}" \
    "$sway_work/app/vesperglen" "$@" > "$check/$name.log" 2>&1 &
  saver=$!
}

# ends_within SECONDS: true when the saver ends in time; `code` gets its exit code.
ends_within() {
  code=""
  wait_exit "$saver" "$1" || return 1
  wait "$saver"
  code=$?
  saver=""
}

stop_saver() {
  kill -TERM "$saver" 2> /dev/null
  ends_within 5 || kill -KILL "$saver" 2> /dev/null
  saver=""
}

# shot NAME [OUTPUT]: a screenshot of every output, or of one at its own pixel size.
shot() {
  as_user_wait grim ${2:+-o "$2"} "$runtime/shot.png" && cp "$runtime/shot.png" "$check/$1.png"
}


picture_in() {
  local mean deviation
  read -r mean deviation <<< "$(stats "$1" "$2")"
  awk -v m="$mean" -v d="$deviation" 'BEGIN { exit !(m > 0.15 && d > 0.05) }'
}

black_in() { [ "$(convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:maxima]' info:)" = 0 ]; }

frames() {
  local n
  n=$(head -n 1 "$count" 2> /dev/null)
  echo "${n:-0}"
}

# Until the saver has drawn a few frames more than `from` (slow machines load the scenes slowly),
# 30 s at most.
drawing() {
  local from=${1:-0}
  for _ in $(seq 300); do
    [ "$(frames)" -gt $((from + 5)) ] && { sleep 0.5; return 0; }
    kill -0 "$saver" 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}

one_output() {
  start_saver one_output /s --fit
  drawing
  shot one_output
  touch "$runtime/marker"
  sleep 1
  as_user_wait wtype -s 400 -k Escape
  if ! ends_within 3; then
    result fail one_output "a key did not end it"
  elif [ "$code" != 0 ]; then
    result fail one_output "a key ended it with $code"
  elif ! picture_in "$check/one_output.png" 1440x1080+240+0; then
    result fail one_output "the picture is missing"
  elif ! black_in "$check/one_output.png" 200x1080+0+0 || ! black_in "$check/one_output.png" 200x1080+1720+0; then
    result fail one_output "the bars are not black"
  elif [ ! "$registry" -nt "$runtime/marker" ]; then
    result fail one_output "the settings were not saved"
  else
    result ok one_output
  fi
}

two_outputs() {
  start_saver two_outputs /s --fit
  drawing
  as_user_wait swaymsg -q create_output
  as_user_wait swaymsg -q output HEADLESS-2 mode 2560x1440 scale 2 position 1920 0
  drawing "$(frames)"
  sleep 1
  shot two_outputs_1 HEADLESS-1
  shot two_outputs_2 HEADLESS-2
  local size
  size=$(convert "$check/two_outputs_2.png" -format '%wx%h' info: 2> /dev/null)
  cp "$count" "$check/two_outputs.frames" 2> /dev/null
  if ! kill -0 "$saver" 2> /dev/null; then
    result fail two_outputs "a new output ended the run"
  elif ! picture_in "$check/two_outputs_1.png" 1440x1080+240+0; then
    result fail two_outputs "HEADLESS-1 lost the picture"
  elif [ "$size" != 2560x1440 ] || ! picture_in "$check/two_outputs_2.png" 1920x1440+320+0; then
    result fail two_outputs "HEADLESS-2 ($size) does not show the picture"
  elif ! grep -q "^output 2560x1440 pixels, 1280x720 logical" "$count"; then
    result fail two_outputs "HEADLESS-2 is not drawn at its pixel size: $(tail -n +2 "$count" | tr '\n' ';')"
  else
    result ok two_outputs
  fi
  stop_saver
}

# Eleven outputs, more than the driver once had room for: the last one shows the picture too, with
# the software device and with the OpenGL device drawing into every output itself.
many_outputs() {
  local n device
  for n in $(seq 2 11); do as_user_wait swaymsg -q create_output; done
  for n in $(seq 1 11); do as_user_wait swaymsg -q output "HEADLESS-$n" mode 640x480; done
  for device in software gl; do
    saver_env=(VESPERGLEN_DEVICE=$device)
    start_saver "many_outputs_$device" /s
    # Some frames of the picture on all eleven.
    drawing 15
    shot "many_outputs_${device}_11" HEADLESS-11
    cp "$count" "$check/many_outputs_$device.frames" 2> /dev/null
    if ! picture_in "$check/many_outputs_${device}_11.png" 600x440+20+20; then
      result fail "many_outputs_$device" "HEADLESS-11 does not show the picture"
    elif [ "$(grep -c '^output' "$count")" != 11 ]; then
      result fail "many_outputs_$device" "not every output has buffers: $(tail -n +2 "$count" | tr '\n' ';')"
    else
      result ok "many_outputs_$device"
    fi
    stop_saver
  done
  saver_env=()
}

# The OpenGL device (llvmpipe here) drawing into every output's surface itself through EGL, each
# output at its own pixel size: both show the picture between black bars, and a key ends the run.
gl_outputs() {
  saver_env=(VESPERGLEN_DEVICE=gl)
  start_saver gl_outputs /s -v --fit
  saver_env=()
  drawing
  shot gl_outputs_alone HEADLESS-1
  as_user_wait swaymsg -q create_output
  as_user_wait swaymsg -q output HEADLESS-2 mode 2560x1440 scale 2 position 1920 0
  drawing "$(frames)"
  sleep 1
  shot gl_outputs_1 HEADLESS-1
  shot gl_outputs_2 HEADLESS-2
  cp "$count" "$check/gl_outputs.frames" 2> /dev/null
  as_user_wait wtype -s 400 -k Escape
  if ! ends_within 5; then
    result fail gl_outputs "a key did not end it"
    stop_saver
  elif [ "$code" != 0 ]; then
    result fail gl_outputs "a key ended it with $code"
  elif ! grep -q "OpenGL device" "$check/gl_outputs.log"; then
    result fail gl_outputs "no OpenGL device: $(head -n 3 "$check/gl_outputs.log" | tr '\n' ';')"
  elif [ "$(grep -c 'drawn by the GPU device' "$check/gl_outputs.frames")" != 2 ]; then
    result fail gl_outputs "the device does not draw both outputs itself: $(tail -n +2 "$check/gl_outputs.frames" | tr '\n' ';')"
  elif ! picture_in "$check/gl_outputs_alone.png" 100x1080+250+0 || ! picture_in "$check/gl_outputs_alone.png" 100x1080+1570+0; then
    result fail gl_outputs "alone, HEADLESS-1 does not show the picture out to its edges"
  elif ! picture_in "$check/gl_outputs_1.png" 1440x1080+240+0 || ! black_in "$check/gl_outputs_1.png" 200x1080+0+0; then
    result fail gl_outputs "HEADLESS-1 does not show the picture between bars"
  elif ! picture_in "$check/gl_outputs_2.png" 1920x1440+320+0 || ! black_in "$check/gl_outputs_2.png" 300x1440+0+0; then
    result fail gl_outputs "HEADLESS-2 does not show the picture between bars"
  else
    result ok gl_outputs
  fi
}

# Outputs that go: a sway nested in the headless one (its outputs are windows there) loses one
# when its window is closed, and gains one by create_output. The saver goes on, on every output.
outputs_come_and_go() {
  local outer_display=$wayland_display outer_sock=$swaysock
  printf 'default_border none\n' > "$sway_work/inner.conf"
  swaysock=""
  as_user WLR_BACKENDS=wayland WLR_RENDERER=pixman WLR_WL_OUTPUTS=2 WLR_LIBINPUT_NO_DEVICES=1 \
    SWAYSOCK="$runtime/inner.sock" sway -c "$sway_work/inner.conf" > "$check/sway-nested.log" 2>&1 &
  local inner=$! inner_display=""
  for _ in $(seq 100); do
    inner_display=$(ls "$runtime" | grep -E '^wayland-[0-9]$' | grep -vx "$outer_display" | head -n 1)
    [ -n "$inner_display" ] && [ -S "$runtime/inner.sock" ] && break
    sleep 0.05
  done
  wayland_display=$inner_display
  start_saver outputs_come_and_go /s --fit
  drawing
  local before after gone
  before=$(grep -c '^output' "$count")
  wayland_display=$outer_display
  swaysock=$outer_sock
  as_user_wait swaymsg -q '[title="wlroots - WL-2"] kill'
  sleep 1
  gone=$(grep -c '^output' "$count")
  drawing "$(frames)"
  wayland_display=$inner_display
  swaysock=$runtime/inner.sock
  as_user_wait swaymsg -q create_output
  sleep 1
  drawing "$(frames)"
  after=$(grep -c '^output' "$count")
  wayland_display=$outer_display
  swaysock=$outer_sock
  shot outputs_come_and_go
  local alive=no
  kill -0 "$saver" 2> /dev/null && alive=yes
  stop_saver
  kill -TERM "$inner" 2> /dev/null
  wait "$inner" 2> /dev/null
  echo "outputs_come_and_go: $before outputs, $gone after one went, $after after one came"
  if [ $alive = no ]; then
    result fail outputs_come_and_go "an output going or coming ended the run"
  elif [ "$before" != 2 ] || [ "$gone" != 1 ] || [ "$after" != 2 ]; then
    result fail outputs_come_and_go "outputs drawn: $before, then $gone, then $after (not 2, 1, 2)"
  elif ! picture_in "$check/outputs_come_and_go.png" 600x500+180+290 ||
    ! picture_in "$check/outputs_come_and_go.png" 600x500+1140+290; then
    result fail outputs_come_and_go "the two outputs do not both show the picture"
  else
    result ok outputs_come_and_go
  fi
}

# wait_window APP_ID: waits up to 30 s for sway to hold a window of APP_ID; a loaded machine
# can take many seconds to start one.
wait_window() {
  for _ in $(seq 300); do
    as_user_wait swaymsg -t get_tree 2> /dev/null | grep -q "\"app_id\": \"$1\"" && return 0
    sleep 0.1
  done
  return 1
}

background() {
  start_saver background --background
  drawing
  as_user foot --app-id=foot sleep 30 > /dev/null 2>&1 &
  local window=$!
  wait_window foot
  sleep 1
  shot background
  as_user_wait wtype -s 400 -k Escape
  sleep 1
  local alive=no
  kill -0 "$saver" 2> /dev/null && alive=yes
  stop_saver
  kill "$window" 2> /dev/null
  wait "$window" 2> /dev/null
  if [ $alive = no ]; then
    result fail background "it ended before SIGTERM"
  elif [ "$code" != 0 ]; then
    result fail background "SIGTERM ended it with $code"
  elif ! picture_in "$check/background.png" 400x1080+1380+0 || ! picture_in "$check/background.png" 300x1080+250+0; then
    result fail background "the picture is not beside the window"
  elif picture_in "$check/background.png" 700x500+610+290; then
    result fail background "the picture is drawn over the window"
  else
    result ok background
  fi
}

output_off() {
  start_saver output_off /s --fit
  drawing
  screen_off
  sleep 1.5
  local f0 t0 f1 t1 f2
  f0=$(frames)
  t0=$(ticks "$saver")
  sleep 5
  f1=$(frames)
  t1=$(ticks "$saver")
  screen_on
  sleep 2.5
  f2=$(frames)
  stop_saver
  local cpu
  cpu=$(awk -v t=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", 100 * t / hz / 5 }')
  echo "output_off ($off_by): $((f1 - f0)) frames and $cpu% CPU in 5 s off, $((f2 - f1)) frames in 2.5 s on again"
  if [ $((f1 - f0)) -gt 1 ]; then
    result fail output_off "$((f1 - f0)) frames drawn while the output was off"
  elif ! awk -v c="$cpu" 'BEGIN { exit !(c < 2) }'; then
    result fail output_off "$cpu% CPU while the output was off"
  elif [ $((f2 - f1)) -lt 3 ]; then
    result fail output_off "drawing did not resume ($((f2 - f1)) frames)"
  else
    result ok output_off
  fi
}

# A compositor without layer shell (weston's headless backend): /s is a full-screen window on the
# output, and --background, having no background layer, says so and ends at once with status 1.
no_layer_shell() {
  if ! command -v weston > /dev/null; then
    echo "no_layer_shell: SKIPPED: weston is missing"
    return
  fi
  local outer_display=$wayland_display outer_sock=$swaysock
  swaysock=""
  wayland_display=""
  as_user weston --backend=headless-backend.so --width=1280 --height=720 --socket=vesperglen-weston \
    --idle-time=0 > "$check/weston.log" 2>&1 &
  local weston=$!
  for _ in $(seq 100); do
    [ -S "$runtime/vesperglen-weston" ] && break
    sleep 0.05
  done
  wayland_display=vesperglen-weston
  start_saver no_layer_shell /s --fit
  drawing
  local sized=no
  grep -q "^output 1280x720 pixels" "$count" && sized=yes
  stop_saver
  local toplevel=$code
  start_saver no_layer_shell_background --background
  ends_within 10 || stop_saver
  local background=$code
  kill -TERM "$weston" 2> /dev/null
  wait "$weston" 2> /dev/null
  wayland_display=$outer_display
  swaysock=$outer_sock
  if [ $sized = no ]; then
    result fail no_layer_shell "no frames of the output's size: $(tr '\n' ';' < "$count" 2> /dev/null)"
  elif [ "$toplevel" != 0 ]; then
    result fail no_layer_shell "/s ended with $toplevel"
  elif [ "$background" != 1 ]; then
    result fail no_layer_shell "--background without a background layer ended with '$background', not at once with 1"
  elif ! grep -q "no layer shell" "$check/no_layer_shell_background.log"; then
    result fail no_layer_shell "--background did not say that it has nothing to draw on"
  else
    result ok no_layer_shell
  fi
}

sigterm() {
  start_saver sigterm /s --fit
  drawing
  local start end
  start=$(date +%s%N)
  kill -TERM "$saver"
  ends_within 3
  end=$(date +%s%N)
  local ms=$(((end - start) / 1000000))
  # The goal is 100 ms; the frame being drawn and the teardown take longer on a loaded machine,
  # on X11 as much as here, so only a hang fails.
  echo "sigterm: ended after $ms ms (goal 100 ms)"
  if [ -n "$saver" ]; then
    result fail sigterm "still running 3 s after SIGTERM"
  elif [ "$code" != 0 ]; then
    result fail sigterm "ended with $code"
  elif [ $ms -gt 1000 ]; then
    result fail sigterm "took $ms ms"
  else
    result ok sigterm
  fi
}

compositor_gone() {
  start_saver compositor_gone /s --fit
  drawing
  touch "$runtime/marker"
  sleep 1
  kill -KILL "$sway_pid"
  wait "$sway_pid" 2> /dev/null
  sway_pid=""
  if ! ends_within 5; then
    result fail compositor_gone "still running 5 s after the compositor went"
    stop_saver
  elif [ "$code" != 0 ]; then
    result fail compositor_gone "ended with $code"
  elif [ ! "$registry" -nt "$runtime/marker" ]; then
    result fail compositor_gone "the settings were not saved"
  else
    result ok compositor_gone
  fi
}

start_sway "$check/sway-main.log"
if [ -z "$swaysock" ]; then
  echo "wayland_check: SKIPPED: sway did not start (see $check/sway-main.log)"
  exit 0
fi
# VG_WAYLAND_ONLY=<case>: that case alone, on a sway of its own.
if [ -n "${VG_WAYLAND_ONLY:-}" ]; then
  "$VG_WAYLAND_ONLY"
  stop_sway
  echo "wayland_check: $passed passed, $failed failed"
  [ $failed = 0 ]
  exit
fi
one_output
two_outputs
stop_sway
start_sway "$check/sway-gl.log"
gl_outputs
stop_sway
start_sway "$check/sway-many.log"
many_outputs
stop_sway
start_sway "$check/sway-second.log"
outputs_come_and_go
background
output_off
no_layer_shell
sigterm
compositor_gone
echo "wayland_check: $passed passed, $failed failed"
[ $failed = 0 ]
