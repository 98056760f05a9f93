#!/bin/bash
# Runs the Windows builds under Wine on Xvfb screens and checks them against the Linux build. The
# 64-bit build runs under wine64; the 32-bit release under the 32-bit loader where the machine
# runs i386 code and Debian's wine32 is installed (else it is skipped with a message). Both share
# one 64-bit prefix, where the 32-bit build reads the 32-bit registry view (WOW6432Node).
# For each build:
#   install   its install.bat writes "dir", "name", "musicname", "settingsex" into the view the
#             build reads
#   frames    a recorded full-screen run over a scene change matches the Linux run of the same
#             virtual clock (and so the same random seed), the clock excepted, which shows wall time
#   keypress  a key ends /s (sound on) with exit status 0, and the run writes the settings back to
#             that view; VG_EXIT_RUNS runs (default 3)
#   resources the version resource ("Vesperglen screen saver"), string 1 "Vesperglen", the manifest
#             (per-monitor DPI awareness) and no debug information (objdump -p, wrestool)
# For the 64-bit build also:
#   clock     the Windows frames show the clock
#   dialog    /c shows the settings dialog on Wine's controls; a click and OK store the setting
#   wide      on a 1920x1080 screen, whose only mode is wide, /s shows the picture in the centred
#             4:3 area between black bars, without a message box
#   preview   /p in a preview pane (preview_host.exe) takes under 2% of a core, wakes under 50
#             times a second, and ends when the pane closes
#   monitors  with two monitors of different sizes (1920x1080 beside 1280x1024: Xephyr with
#             Xinerama inside an Xvfb screen; Wine told to read the monitors from Xinerama) and a
#             grey desktop window over both, /s shows the landscape on both, records frames of the
#             desktop's size (3200x1080), and a click on the second ends the run
#   modes     in Wine's virtual desktop (1920x1080), whose adapter lists the usual 4:3 modes, /s
#             stays on the desktop's mode (frames of 1920x1080, the picture over the whole
#             screen), and with "displaymode"="800x600" (the dialog's box) switches to 800x600
# Pictures, frames and logs go to build/win64/check. Builds first unless VG_SKIP_BUILD=1.
#   VG_CHECK_FRAMES  presented frames of the recorded runs (default 400, 100 ms each)
#   VG_WINDOWS_BUILDS  the folder holding win64/ and win32/ (default build), to check other builds
#   VG_CHECKS        the cases to run, comma-separated (default all): install, resources, frames,
#                    clock, dialog, keypress, wide, preview, monitors, modes, win32
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
check=$root/build/win64/check
frames=${VG_CHECK_FRAMES:-400}
exit_runs=${VG_EXIT_RUNS:-3}
key='HKLM\software\quarvix\screensavers\Vesperglen'
. scripts/lib/wine_frames.sh

if [ "${VG_SKIP_BUILD:-0}" != 1 ]; then
  scripts/build_windows.sh all || exit 1
  cmake --build build/win64/host -j"${VG_JOBS:-2}" --target vesperglen || exit 1
fi
# Debian puts the loaders under /usr/lib/wine; plain "wine" is the 32-bit one once wine32 is in.
loader64=/usr/lib/wine/wine64
[ -x "$loader64" ] || loader64=$(command -v wine64)
loader32=/usr/lib/wine/wine
[ -x "$loader32" ] || loader32=""
for tool in "$loader64" wineserver Xvfb xdotool convert python3; do
  command -v "$tool" > /dev/null || { echo "wine_check: $tool is missing (scripts/install_deps.sh ci)" >&2; exit 2; }
done

mkdir -p "$check"
rm -rf "$check"/windows* "$check"/linux "$check"/*.png "$check"/*.log
export WINEPREFIX=$check/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset VESPERGLEN_FRAME_MS VESPERGLEN_FRAMES VESPERGLEN_CAPTURE VESPERGLEN_CAPTURE_EVERY

: > "$check/xservers"
cleanup() {
  wineserver -k 2> /dev/null
  kill $(cat "$check/xservers") 2> /dev/null
}
trap cleanup EXIT
. scripts/lib/x_server.sh
. scripts/lib/process.sh
x_log=$check/xserver.log
# An X server as start_x starts it, ended with the check.
x_server() {
  start_x "$@"
  echo "$x_pid" >> "$check/xservers"
}
x_server Xvfb -screen 0 800x600x24 -nolisten tcp
main_display=:$display
export DISPLAY=$main_display

. scripts/lib/check_tally.sh

# The build under check: arch (win64 or win32), its folder, package, loader and registry view.
use_build() {
  arch=$1
  build=${VG_WINDOWS_BUILDS:-$root/build}/$arch
  package=$build/package/Vesperglen
  if [ "$arch" = win64 ]; then loader=$loader64; view=/reg:64; else loader=$loader32; view=/reg:32; fi
}
# The registry through the 64-bit reg.exe, in the view of the build under check.
reg_cmd() { "$loader64" reg "$@" "$view"; }
reg_value() { reg_cmd query "$key" /v "$1" 2> /dev/null | tr -d '\r' | awk -v v="$1" '$1 == v {print $3}'; }
run_saver() { (cd "$build" && "$loader" Vesperglen.scr "$@"); }

check_install() {
  [ -d "$WINEPREFIX" ] || "$loader64" wineboot -i > "$check/wineboot.log" 2>&1
  "$loader64" reg delete "$key" /f /reg:64 > /dev/null 2>&1
  "$loader64" reg delete "$key" /f /reg:32 > /dev/null 2>&1
  (cd "$package" && "$loader" cmd /c install.bat) > "$check/install_$arch.log" 2>&1
  local dir settingsex
  dir=$(reg_cmd query "$key" /v dir 2> /dev/null | tr -d '\r' | sed -n 's/^ *dir *REG_SZ *//p')
  settingsex=$(reg_value settingsex)
  if [ "$dir" = "$("$loader64" winepath -w "$package" 2> /dev/null | tr -d '\r')" ] &&
     [ -n "$(reg_value musicname)" ] && [ "$(reg_value name)" = Vesperglen ] &&
     [ ${#settingsex} -eq 20 ]; then
    result ok "$arch install: dir=$dir settingsex=$settingsex (view ${view#/reg:})"
  else
    result fail "$arch install" "registry view ${view#/reg:} after install.bat: dir='$dir' (see $check/install_$arch.log)"
  fi
}

record_windows() {
  reg_cmd add "$key" /f /v settings /t REG_BINARY /d $settings_hex > /dev/null 2>&1
  VESPERGLEN_FRAME_MS=100 VESPERGLEN_FRAMES=$frames VESPERGLEN_CAPTURE_EVERY=20 \
    VESPERGLEN_CAPTURE="$("$loader64" winepath -w "$check/windows_$arch" | tr -d '\r')" \
    timeout 900 "$loader" "$build/Vesperglen.scr" /s > "$check/windows_run_$arch.log" 2>&1 < /dev/null
}

record_linux() {
  record_linux_frames "$root/build/win64/host" "$root/build/win64/package/Vesperglen" "$frames" \
    "$check/linux" "$check/linux_run.log"
}

compare_frames() {
  check_frames "$arch frames" "$check/windows_$arch" "$check/linux" "$check/frames_$arch.txt" \
    "$check/windows_run_$arch.log"
}

# Glyph pixels: near-white in every channel, which the scenery in the clock's corner never is.
check_clock() {
  local frame=$check/windows_win64/frame_$(printf %06d $((frames / 2 / 20 * 20))).png lit
  lit=$(convert "$frame" -crop 140x45+660+555 +repage -separate -evaluate-sequence min \
    -threshold 85% -format '%[fx:round(mean*w*h)]' info: 2> /dev/null)
  if [ "${lit:-0}" -ge 40 ]; then result ok "clock: $lit glyph pixels"; else result fail clock "${lit:-no} glyph pixels in $frame"; fi
}

# Positions in dialog units of dialog 107; the X window is the client area (no window manager).
click_dialog() {
  local window=$1 x=$2 y=$3 X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + x * WIDTH / 252)) $((Y + y * HEIGHT / 199)) click 1
}

find_window() {
  for _ in $(seq 150); do
    xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1 && return 0
    sleep 0.2
  done
  return 1
}

check_dialog() {
  reg_cmd add "$key" /f /v settings /t REG_BINARY /d $settings_hex > /dev/null 2>&1
  (cd "$build" && timeout 120 "$loader" Vesperglen.scr /c) > "$check/dialog.log" 2>&1 &
  local pid=$! window
  window=$(find_window "Vesperglen properties") || { result fail dialog "no dialog window"; return; }
  sleep 1
  import -window root "$check/dialog.png"
  click_dialog "$window" 174 84  # the box of "Show time:"
  sleep 0.5
  import -window root "$check/dialog_changed.png"
  click_dialog "$window" 223 15  # OK
  wait_exit $pid 20 || { result fail dialog "OK did not close the dialog"; return; }
  local stored
  stored=$(reg_value settings)
  if [ "${stored,,}" = "${settings_hex:0:18}00${settings_hex:20}" ]; then
    result ok "dialog: Show time cleared and stored ($stored)"
  else
    result fail dialog "settings after OK: $stored"
  fi
}


# A key ends /s with the sound on; the process exits with status 0 and has written the settings.
check_keypress() {
  local run pid status stored ok=0
  for run in $(seq "$exit_runs"); do
    reg_cmd delete "$key" /v settings /f > /dev/null 2>&1
    (cd "$build" && timeout 120 "$loader" Vesperglen.scr /s; echo $? > "$check/keypress_$arch.status") \
      > "$check/keypress_$arch.log" 2>&1 &
    pid=$!
    find_window Vesperglen > /dev/null || { result fail "$arch keypress" "no saver window"; wait $pid; return; }
    sleep 5
    xdotool mousemove 10 10 key space
    if ! wait_exit $pid 60; then
      result fail "$arch keypress" "the saver still runs 60 s after a key press"
      return
    fi
    status=$(cat "$check/keypress_$arch.status")
    stored=$(reg_value settings)
    if [ "$status" != 0 ] || [ "${stored,,}" != "$settings_hex" ]; then
      result fail "$arch keypress" "run $run: exit status $status, settings after the run '${stored}'"
      return
    fi
    ok=$((ok + 1))
  done
  result ok "$arch keypress: $ok runs ended with status 0, default settings written ($settings_hex)"
}

check_resources() {
  local file=$build/Vesperglen.scr objdump=x86_64-w64-mingw32-objdump strings_found manifest
  [ "$arch" = win32 ] && objdump=i686-w64-mingw32-objdump
  if ! command -v wrestool > /dev/null; then
    result fail "$arch resources" "wrestool is missing (scripts/install_deps.sh ci)"
    return
  fi
  local version string1 debug size
  version=$(wrestool -x --raw --type=16 "$file" 2> /dev/null | strings -el)
  string1=$(wrestool -x --raw --type=6 --name=1 "$file" 2> /dev/null | strings -el)
  manifest=$(wrestool -x --raw --type=24 --name=1 "$file" 2> /dev/null)
  debug=$($objdump -h "$file" | grep -c '\.debug')
  size=$(stat -c %s "$file")
  local missing=""
  grep -q "Vesperglen screen saver" <<< "$version" || missing="$missing description"
  grep -q "ProductName" <<< "$version" || missing="$missing product-name"
  grep -q "Vesperglen" <<< "$string1" || missing="$missing string-1"
  grep -q "PerMonitorV2" <<< "$manifest" || missing="$missing manifest"
  [ "$debug" -eq 0 ] || missing="$missing stripped($debug debug sections)"
  if [ -z "$missing" ]; then
    result ok "$arch resources: version, string 1, manifest, stripped ($size bytes)"
  else
    result fail "$arch resources" "missing:$missing"
  fi
}

# Black: every channel under 16 in the region ($2 = WxH+X+Y) of picture $1.
mean_level() { convert "$1" -crop "$2" +repage -colorspace gray -format '%[fx:round(255*mean)]' info: 2> /dev/null; }

# Wine's desktop process keeps the display it started on (and its modes and monitors) for as long
# as the prefix's wineserver runs: a run on another X server starts a fresh one with the saver as
# its first process, and ends it again.
restart_wine() {
  wineserver -k 2> /dev/null
  timeout 30 wineserver -w 2> /dev/null
}

check_wide() {
  local display pid left right centre
  x_server Xvfb -screen 0 1920x1080x24 -nolisten tcp
  display=:$display
  reg_cmd add "$key" /f /v settings /t REG_BINARY /d $settings_hex > /dev/null 2>&1
  # "fit"="fit": the letterbox the registry asks for, where the wide view would be the default.
  reg_cmd add "$key" /f /v fit /t REG_SZ /d fit > /dev/null 2>&1
  # The saver is the first Wine process on that screen, so the desktop process starts there.
  restart_wine
  (cd "$build" && DISPLAY=$display timeout 120 "$loader" Vesperglen.scr /s) > "$check/wide.log" 2>&1 &
  pid=$!
  sleep 20
  DISPLAY=$display import -window root "$check/wide.png"
  if DISPLAY=$display xdotool search --name "Initialization failed" > /dev/null 2>&1; then
    result fail wide "the message box \"Initialization failed\" shows (see $check/wide.png)"
  else
    left=$(mean_level "$check/wide.png" 230x1080+0+0)
    right=$(mean_level "$check/wide.png" 230x1080+1690+0)
    centre=$(mean_level "$check/wide.png" 1400x1000+260+40)
    if [ "${left:-255}" -le 2 ] && [ "${right:-255}" -le 2 ] && [ "${centre:-0}" -ge 40 ]; then
      result ok "wide: 1920x1080 letterboxed (bars $left/$right, picture $centre)"
    else
      result fail wide "bars $left/$right, picture ${centre:-none} (see $check/wide.png)"
    fi
  fi
  reg_cmd delete "$key" /f /v fit > /dev/null 2>&1
  DISPLAY=$display xdotool mousemove 960 540 key space
  wait_exit $pid 60 || kill $pid 2> /dev/null
  restart_wine
}


check_preview() {
  local pid saver hz s0 s1 w0 w1 cpu rate
  reg_cmd add "$key" /f /v settings /t REG_BINARY /d $settings_hex > /dev/null 2>&1
  (cd "$build" && "$loader" preview_host.exe Vesperglen.scr 22) > "$check/preview.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    saver=$(pgrep -f 'Vesperglen[.]scr.*/p [0-9]' | head -1)
    [ -n "$saver" ] && break
    sleep 0.2
  done
  [ -n "$saver" ] || { result fail preview "the preview did not start (see $check/preview.log)"; return; }
  hz=$(getconf CLK_TCK)
  # Past its start, which on a loaded machine takes seconds of its own.
  sleep 8
  s0=$(awk '{print $14 + $15}' "/proc/$saver/stat")
  w0=$(wakeups "$saver")
  sleep 10
  s1=$(awk '{print $14 + $15}' "/proc/$saver/stat" 2> /dev/null || echo "$s0")
  w1=$(wakeups_since "$w0" "$saver")
  cpu=$(awk -v t=$((s1 - s0)) -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / hz / 10 }')
  rate=$((w1 / 10))
  DISPLAY=$DISPLAY import -window root "$check/preview.png"
  wait_exit $pid 60 || kill $pid 2> /dev/null
  local ended
  ended=$(tr -d '\r' < "$check/preview.log" | tail -1)
  if awk -v c="$cpu" 'BEGIN { exit !(c < 2) }' && [ "$rate" -lt 50 ] && [ "${ended%% *}" = ended ]; then
    result ok "preview: $cpu% of a core and $rate wake-ups/s while shown; $ended when the pane closed"
  else
    result fail preview "$cpu% of a core and $rate wake-ups/s while shown; at the pane's close: $ended"
  fi
}

# Stands in for the desktop: a grey window over both monitors for $1 seconds.
show_desktop() {
  python3 scripts/lib/x11_window.py "$DISPLAY" 3200x1080 none 0 "$1" 0x808080 > /dev/null
}

# The size of the first frame a run recorded into folder $1, "none" without one.
first_frame_size() {
  local frame
  frame=$(ls "$1"/frame_*.png 2> /dev/null | head -1)
  if [ -n "$frame" ]; then identify -format '%wx%h' "$frame" 2> /dev/null; else echo none; fi
}

# Starts program $3 (the saver) with /s, frames recorded into folder $2 (every 20th), output to
# $1.log; sets pid.
start_recorded_saver() {
  local name=$1 frames_dir=$2
  shift 2
  rm -rf "$frames_dir" && mkdir -p "$frames_dir"
  (cd "$build" && VESPERGLEN_CAPTURE_EVERY=20 \
    VESPERGLEN_CAPTURE="$("$loader64" winepath -w "$frames_dir" | tr -d '\r')" \
    timeout 120 "$loader" "$@" /s) > "$check/$name.log" 2>&1 &
  pid=$!
}

check_monitors() {
  if ! command -v Xephyr > /dev/null; then
    echo "SKIP monitors: Xephyr is missing (scripts/install_deps.sh ci)"
    return
  fi
  local outer display pid second first size
  x_server Xvfb -screen 0 3300x1200x24 -nolisten tcp
  outer=:$display
  DISPLAY=$outer x_server Xephyr +xinerama -screen 1920x1080 -screen 1280x1024 -nolisten tcp
  display=:$display
  # Wine takes monitors from RandR, which Xephyr reports as one output; Xinerama has both heads.
  "$loader64" reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f > /dev/null 2>&1
  reg_cmd add "$key" /f /v settings /t REG_BINARY /d $settings_hex > /dev/null 2>&1
  DISPLAY=$display show_desktop 90 &
  restart_wine
  DISPLAY=$display start_recorded_saver monitors "$check/monitors_frames" Vesperglen.scr
  sleep 20
  DISPLAY=$display import -window root "$check/monitors.png"
  first=$(mean_level "$check/monitors.png" 1800x1000+60+40)
  second=$(mean_level "$check/monitors.png" 1200x900+1960+60)
  size=$(first_frame_size "$check/monitors_frames")
  DISPLAY=$display xdotool mousemove 2500 500 sleep 0.3 click 1
  local ended=no
  wait_exit $pid 30 && ended=yes
  [ $ended = yes ] || kill $pid 2> /dev/null
  "$loader64" reg delete 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /f > /dev/null 2>&1
  restart_wine
  if [ "${second:-0}" -ge 40 ] && [ "${first:-0}" -ge 40 ] && [ "$size" = 3200x1080 ] && [ $ended = yes ]; then
    result ok "monitors: the landscape on both (levels $first and $second), frames of $size, a click on the second ended the run"
  else
    result fail monitors "levels ${first:-none} and ${second:-none}, frames of $size, ended by a click there: $ended (see $check/monitors.png)"
  fi
}

# Wine's virtual desktop lists the usual modes, 4:3 ones among them, whatever the X screen has.
check_modes() {
  local display pid box size level sizes="" levels=""
  x_server Xvfb -screen 0 1920x1080x24 -nolisten tcp
  display=:$display
  reg_cmd add "$key" /f /v settings /t REG_BINARY /d $settings_hex > /dev/null 2>&1
  "$loader64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f > /dev/null 2>&1
  "$loader64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1920x1080 /f > /dev/null 2>&1
  for box in off on; do
    if [ $box = on ]; then
      reg_cmd add "$key" /f /v displaymode /t REG_SZ /d 800x600 > /dev/null 2>&1
    else
      reg_cmd delete "$key" /f /v displaymode > /dev/null 2>&1
    fi
    restart_wine
    DISPLAY=$display start_recorded_saver "modes_$box" "$check/modes_${box}_frames" Vesperglen.scr
    sleep 20
    DISPLAY=$display import -window root "$check/modes_$box.png"
    size=$(first_frame_size "$check/modes_${box}_frames")
    # Off the desktop's mode, the switched 800 x 600 leaves the rest of the X screen empty.
    level=$(mean_level "$check/modes_$box.png" 900x400+1000+660)
    DISPLAY=$display xdotool mousemove 400 300 key space
    wait_exit $pid 30 || kill $pid 2> /dev/null
    sizes="$sizes $size"
    levels="$levels ${level:-none}"
  done
  reg_cmd delete "$key" /f /v displaymode > /dev/null 2>&1
  "$loader64" reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f > /dev/null 2>&1
  restart_wine
  read -r size_off size_on <<< "$sizes"
  read -r level_off level_on <<< "$levels"
  if [ "$size_off" = 1920x1080 ] && [ "$size_on" = 800x600 ] && [ "${level_off:-0}" -ge 40 ] 2> /dev/null; then
    result ok "modes: the desktop's mode without the box (frames $size_off, lower right level $level_off), 800x600 with it (frames $size_on, level $level_on)"
  else
    result fail modes "frames $size_off without the box and $size_on with it, lower right levels $level_off and $level_on (see $check/modes_off.png, $check/modes_on.png)"
  fi
}

# Whether the 32-bit build can run here: the 32-bit loader, and a kernel that runs i386 code.
can_run_win32() {
  [ -n "$loader32" ] || { echo "SKIP win32: the 32-bit Wine loader is not installed (Debian's wine32)"; return 1; }
  local answer
  answer=$("$loader32" cmd /c echo ready 2> /dev/null | tr -d '\r')
  [ "$answer" = ready ] || { echo "SKIP win32: the 32-bit Wine loader does not run on this machine"; return 1; }
}

summary() {
  echo "wine_check: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

wanted() { [[ ",${VG_CHECKS:-all}," == *",all,"* || ",${VG_CHECKS:-all}," == *",$1,"* ]]; }

use_build win64
check_install
# Without its installation folder every run would stop at a message box.
[ "$failed" -eq 0 ] || { summary; exit 1; }
wanted resources && check_resources
if wanted frames; then
  record_linux
  record_windows
  compare_frames
  wanted clock && check_clock
fi
wanted dialog && check_dialog
wanted keypress && check_keypress
wanted wide && check_wide
wanted preview && check_preview
wanted monitors && check_monitors
wanted modes && check_modes
if wanted win32; then
  use_build win32
  check_resources
  if can_run_win32; then
    check_install
    if wanted frames; then
      [ -d "$check/linux" ] || record_linux
      record_windows
      compare_frames
    fi
    wanted keypress && check_keypress
  fi
fi
summary
