#!/bin/bash
# Presentation benchmark: the CPU the saver and the display server spend together while the saver
# draws into an Xvfb screen, and into a headless sway, at 800x600 and at 1920x1080, for one or more
# builds in one run. Prints figures, judges nothing.
set -eu

usage() {
  cat <<'TEXT'
Usage: bench/present_bench.sh [--seconds N] [--label NAME=BUILD_DIR]... [BUILD_DIR]

For each build (a build folder holding vesperglen and its content) and each screen size, starts
Xvfb, runs the saver for a warm-up of 3 s and then N seconds (default 10), and reads utime+stime
of the saver and of the X server from /proc/<pid>/stat, and the saver's wakeups (voluntary and
involuntary context switches of its main thread, /proc/<pid>/status). Runs:
  window    vesperglen -window-id <root>   (the XScreenSaver way)
  fill      the same with --fill          (builds that know it)
  sized     the same with VESPERGLEN_SIZE=800x600 (presentation alone, rendering as at 800x600)
  cap30     the same with --max-fps 30     (builds that know it)
  sdl       vesperglen /s                  (its own full-screen window)
  preview   vesperglen /p <root>           (the still preview)
  unmapped  -window-id of a screen-sized window that is unmapped after the warm-up
  covered   the same, covered by another window after the warm-up
  dpms      the same, the display turned off by DPMS after the warm-up (servers that have DPMS;
            Xvfb has not)
and, where sway is installed, on a headless sway (pixman renderer) run by an ordinary user:
  wayland   vesperglen /s                  (a build before the Wayland driver goes through SDL's)
  off       the same at 1920x1080 with the output off for N seconds (dpms off, or sway paused
            where its headless backend cannot turn an output off: no frame callbacks either way)
CPU is in percent of one core; "total" is saver + display server (X server or sway); wakeups are a
second; fps, and the display server's milliseconds a frame (what presenting a frame costs it), are
given by builds that count their frames (VESPERGLEN_FRAME_COUNT). Goals: unseen
(unmapped, covered, dpms) under 0.5% and 5 wakeups a second; cap30 at most 55% of window.

  --seconds N       measuring time per run
  --label NAME=DIR  a build to measure, named NAME (repeatable); a bare DIR is named "new"
TEXT
}

seconds=10
builds=""
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    --seconds) seconds=$2; shift 2 ;;
    --label) builds="$builds $2"; shift 2 ;;
    *) builds="$builds new=$1"; shift ;;
  esac
done
[ -n "$builds" ] || builds="new=build/rel"

switches() { awk '/ctxt_switches/ { n += $2 } END { print n + 0 }' "/proc/$1/status" 2>/dev/null || echo 0; }
has_dpms() { xdpyinfo -display "$display" -queryExtensions 2>/dev/null | grep -q '^ *DPMS'; }
root_window() { echo $(($(xwininfo -root -display "$display" | awk '/Window id/ { print $4 }'))); }
. "$(dirname "$0")/../scripts/lib/x_server.sh"
. "$(dirname "$0")/../scripts/lib/process.sh"

work=$(mktemp -d)
xpid=""
spid=""
sway_work=""
wpid=""
trap 'kill $spid $wpid $xpid 2>/dev/null || true; rm -rf "$work"; [ -z "$sway_work" ] || sway_cleanup' EXIT INT TERM PIPE
hz=$(getconf CLK_TCK)
# The frames a run has shown so far (the first line of its VESPERGLEN_FRAME_COUNT file), or nothing.
frames_shown() { head -n 1 "$1" 2>/dev/null || true; }
# "fps server-ms-a-frame" from the counts at both ends and the server's ticks between; "- -" unknown.
frame_figures() {
  if [ -z "$1" ] || [ -z "$2" ] || [ "$2" -le "$1" ]; then echo "     -         -"; return; fi
  awk -v f=$(($2 - $1)) -v t="$seconds" -v x="$3" -v hz="$hz" 'BEGIN { printf "%6.1f %9.2f", f / t, 1000 * x / hz / f }'
}

printf '%-6s %-9s %-9s %8s %8s %8s %9s %6s %9s\n' build run screen saver server total wakeups fps 'server ms'
for size in 800x600 1920x1080; do
  start_xvfb "${size}x24"
  xpid=$xvfb
  display=:$display
  root=$(root_window)
  for entry in $builds; do
    name=${entry%%=*}
    dir=${entry#*=}
    for run in window fill sized cap30 sdl preview unmapped covered dpms; do
      set -- -window-id "$root"
      extra=""
      wpid=""
      case $run in
        fill) grep -aq -- --fill "$dir/vesperglen" || continue; set -- -window-id "$root" --fill ;;
        sized) grep -aq VESPERGLEN_SIZE "$dir/vesperglen" || continue; extra=VESPERGLEN_SIZE=800x600 ;;
        cap30) grep -aq -- --max-fps "$dir/vesperglen" || continue; set -- -window-id "$root" --max-fps 30 ;;
        sdl) set -- /s ;;
        preview) set -- /p "$root" ;;
        unmapped|covered|dpms)
          if [ $run = dpms ] && ! has_dpms; then
            printf '%-6s %-9s %-9s %s\n' "$name" "$run" "$size" "not measured: the X server has no DPMS"
            continue
          fi
          # The window goes out of sight after the warm-up and is destroyed after the measurement.
          change=unmap
          [ $run = covered ] && change=cover
          [ $run = dpms ] && change=dpms
          python3 "$(dirname "$0")/../scripts/lib/x11_window.py" "$display" "$size" $change 3 \
            $((seconds + 3)) > "$work/window" &
          wpid=$!
          for _ in $(seq 50); do [ -s "$work/window" ] && break; sleep 0.1; done
          set -- -window-id "$(cat "$work/window")" ;;
      esac
      rm -f "$work/frames"
      env DISPLAY="$display" SDL_AUDIODRIVER=dummy VESPERGLEN_REGISTRY="$work/registry.reg" \
        VESPERGLEN_FRAME_COUNT="$work/frames" $extra "$dir/vesperglen" "$@" >/dev/null 2>&1 &
      spid=$!
      sleep 3
      [ -n "$wpid" ] && sleep 1.5
      s0=$(ticks $spid); x0=$(ticks $xpid); c0=$(switches $spid); f0=$(frames_shown "$work/frames")
      sleep "$seconds"
      s1=$(ticks $spid); x1=$(ticks $xpid); c1=$(switches $spid); f1=$(frames_shown "$work/frames")
      kill -TERM $spid 2>/dev/null || true
      wait $spid 2>/dev/null || true
      if [ -n "$wpid" ]; then kill $wpid 2>/dev/null || true; wait $wpid 2>/dev/null || true; fi
      rm -f "$work/window"
      awk -v n="$name" -v r="$run" -v z="$size" -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v c=$((c1 - c0)) \
        -v t="$seconds" -v hz="$hz" -v f="$(frame_figures "$f0" "$f1" $((x1 - x0)))" \
        'BEGIN { printf "%-6s %-9s %-9s %7.2f%% %7.1f%% %7.1f%% %9.1f %s\n", n, r, z, 100*s/hz/t, 100*x/hz/t, 100*(s+x)/hz/t, c/t, f }'
    done
  done
  kill $xpid 2>/dev/null || true
  wait $xpid 2>/dev/null || true
done

for tool in sway swaymsg setpriv; do
  command -v $tool > /dev/null || { echo "(no Wayland runs: $tool is missing, scripts/install_deps.sh wayland)"; exit 0; }
done
. "$(dirname "$0")/../scripts/lib/headless_sway.sh"
sway_setup
for entry in $builds; do copy_build "${entry#*=}" "${entry%%=*}"; done

# wayland_run NAME RUN SIZE [off]: the saver on the running sway; prints its line.
wayland_run() {
  local name=$1 run=$2 size=$3 count=$runtime/frames
  rm -f "$count"
  as_user SDL_AUDIODRIVER=dummy VESPERGLEN_REGISTRY="$runtime/registry.reg" VESPERGLEN_FRAME_COUNT="$count" \
    "$sway_work/$name/vesperglen" /s >/dev/null 2>&1 &
  spid=$!
  sleep 3
  if [ "${4:-}" = off ]; then
    screen_off
    sleep 1
  fi
  local s0 x0 f0 s1 x1 f1
  s0=$(ticks $spid); x0=$(ticks $sway_pid); f0=$(head -n 1 "$count" 2>/dev/null || echo "")
  sleep "$seconds"
  s1=$(ticks $spid); x1=$(ticks $sway_pid); f1=$(head -n 1 "$count" 2>/dev/null || echo "")
  if [ "${4:-}" = off ]; then
    screen_on
    run="off($off_by)"
  fi
  kill -TERM $spid 2>/dev/null || true
  wait $spid 2>/dev/null || true
  awk -v n="$name" -v r="$run" -v z="$size" -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v t="$seconds" -v hz="$hz" \
    -v f="$(frame_figures "$f0" "$f1" $((x1 - x0)))" \
    'BEGIN { printf "%-6s %-9s %-9s %7.1f%% %7.1f%% %7.1f%% %9s %s\n", n, r, z, 100*s/hz/t, 100*x/hz/t, 100*(s+x)/hz/t, "", f }'
}

for size in 800x600 1920x1080; do
  start_sway "$sway_work/sway.log" "$size"
  [ -n "$swaysock" ] || { echo "(no Wayland runs: sway did not start)"; exit 0; }
  for entry in $builds; do
    wayland_run "${entry%%=*}" wayland "$size"
    if [ "$size" = 1920x1080 ]; then wayland_run "${entry%%=*}" off "$size" off; fi
  done
  stop_sway
done
exit 0
