#!/bin/bash
# Runs the idle watcher, `vesperglen --idle --timeout 3`, on headless compositors with no other
# idle program and a session bus of its own (dbus-daemon), and checks what it starts and ends
# through the saver's process and frame count:
#   sway (1.7 in Debian 12, org_kde_kwin_idle; ext_idle_notifier_v1 from 1.8):
#     shows          the saver after 3 s without input, not before
#     key_ends       a key typed (wtype) ends it
#     motion_ends    idle again: it comes back; a pointer move (which the saver alone ignores)
#                    ends it, through the watcher; the time from the move to the saver's end printed
#     inhibit_window a foot window sway keeps awake (inhibit_idle open) keeps it away; closing
#                    the window lets it come
#     inhibit_bus    an org.freedesktop.ScreenSaver.Inhibit from a test client keeps it away until
#                    the client leaves the bus
#     lock           the lock command runs 2 s after the saver shows, the saver ended first
#     no_bus         that watcher ran without a session bus, and said so on one line
#     second         a second watcher in the session says so and exits with 1
#     quiet          while the user works: the watcher's CPU, wake-ups a second and memory printed
#     gone           the compositor killed: the watcher exits with 0
#   weston (no idle protocol):
#     no_source      without a bus, the watcher says it has no idle source and exits with 1
#   KWin (kwin_wayland --virtual, where installed):
#     kwin_shows     the saver after 3 s, through ext_idle_notifier_v1
#     kwin_gone      the compositor ended: the watcher exits with 0
#   Mutter (--headless --virtual-monitor, where installed), on the session bus:
#     mutter_shows   the saver after 3 s, through Mutter's idle monitor
#     mutter_active  activity (Mutter's idle time reset) ends it, and it comes back
#     mutter_gone    as kwin_gone
# Logs go to build/idle-check. Usage: scripts/idle_check.sh [build folder, default build/test]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
check=build/idle-check
[ -x "$build/vesperglen" ] || { echo "idle_check: no $build/vesperglen" >&2; exit 2; }
tools_present() {
  for tool in sway swaymsg wtype foot setpriv dbus-daemon /usr/bin/python3; do command -v $tool > /dev/null || return 1; done
  /usr/bin/python3 -c 'from gi.repository import Gio' 2> /dev/null
}
tools_present || scripts/install_deps.sh wayland > /dev/null 2>&1
if ! tools_present; then
  echo "idle_check: SKIPPED: sway, wtype, foot, dbus-daemon or python3-gi is missing (scripts/install_deps.sh wayland)"
  exit 0
fi
rm -rf "$check"
mkdir -p "$check"
. scripts/lib/check_tally.sh
. scripts/lib/process.sh
. scripts/lib/headless_sway.sh
sway_setup
copy_build "$build" app
echo 'for_window [app_id="foot"] inhibit_idle open' >> "$sway_work/sway.conf"
count=$runtime/frames
bus=unix:path=$runtime/bus
watcher=""
saver=""
helpers=()
cleanup() {
  [ -n "$watcher" ] && kill -KILL "$watcher" 2> /dev/null
  for pid in "${helpers[@]}"; do kill -TERM "$pid" 2> /dev/null; done
  sway_cleanup
  wait 2> /dev/null
}
trap cleanup EXIT

saver_of() { pgrep -P "$1" -x vesperglen | head -n 1; }

# start_watcher NAME TIMEOUT [ENV...]: the watcher in the session, its log in watcher_NAME.log.
start_watcher() {
  local name=$1 timeout=$2
  shift 2
  rm -f "$count"
  as_user SDL_AUDIODRIVER=dummy VESPERGLEN_REGISTRY="$runtime/registry.reg" VESPERGLEN_FRAME_COUNT="$count" \
    DBUS_SESSION_BUS_ADDRESS="$bus" "$@" "$sway_work/app/vesperglen" --idle --timeout "$timeout" -v > "$check/watcher_$name.log" 2>&1 &
  watcher=$!
}

# The saver too: it writes the settings file as it ends.
stop_watcher() {
  local child
  child=$(saver_of "$watcher")
  kill -TERM "$watcher" 2> /dev/null
  [ -z "$child" ] || wait_exit "$child" 5
  wait_exit "$watcher" 5 || kill -KILL "$watcher" 2> /dev/null
  wait "$watcher" 2> /dev/null
  watcher=""
}

# saver_within SECONDS: true once the watcher's saver has shown a frame; `saver` gets its pid.
saver_within() {
  wait_frames "$count" "$1" || return 1
  saver=$(saver_of "$watcher")
  [ -n "$saver" ]
}

# no_saver_for SECONDS: true when no saver is started meanwhile.
no_saver_for() {
  local until=$((SECONDS + $1))
  while [ $SECONDS -lt $until ]; do
    [ -z "$(saver_of "$watcher")" ] || return 1
    sleep 0.2
  done
}

saver_started() {
  saver=$(saver_of "$watcher")
  [ -n "$saver" ]
}

# saver_gone_within SECONDS: looked at every 10 ms, to time the end of the saver.
saver_gone_within() {
  local until=$(($(date +%s%N) + $1 * 1000000000))
  while kill -0 "$saver" 2> /dev/null; do
    [ "$(date +%s%N)" -lt $until ] || return 1
    sleep 0.01
  done
}

# until_true SECONDS COMMAND...: until the command succeeds, or SECONDS.
until_true() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

foot_mapped() { as_user_wait swaymsg -t get_tree | grep -q '"app_id": "foot"'; }

# activity: a pointer move (back and forth), which ends a saver that shows.
activity() {
  saver=$(saver_of "$watcher")
  as_user_wait swaymsg -q -- seat seat0 cursor move 40 40
  as_user_wait swaymsg -q -- seat seat0 cursor move -40 -40
  [ -z "$saver" ] || saver_gone_within 3
}

# A client that holds an Inhibit cookie until its standard input closes.
inhibit_client() {
  as_user DBUS_SESSION_BUS_ADDRESS="$bus" /usr/bin/python3 -c '
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
reply = bus.call_sync("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                      "Inhibit", GLib.Variant("(ss)", ("idle_check", "playing")), GLib.VariantType("(u)"), 0, 5000, None)
print("cookie", reply.unpack()[0], flush=True)
sys.stdin.read()
'
}

sway_cases() {
  start_sway "$check/sway.log" 1280x720
  if [ -z "$swaysock" ]; then
    result fail sway "sway did not start"
    return
  fi
  local started=$SECONDS
  start_watcher sway 3
  if ! no_saver_for 2; then
    result fail shows "the saver came before the timeout"
  elif ! saver_within 30; then
    result fail shows "no saver after $((SECONDS - started)) s: $(tail -n 3 "$check/watcher_sway.log" | tr '\n' ' ')"
  else
    result ok shows
  fi

  as_user_wait wtype -k Escape
  if [ -z "${saver:-}" ] || ! saver_gone_within 3; then
    result fail key_ends "the saver runs on after a key"
  else
    result ok key_ends
  fi

  rm -f "$count"
  if ! saver_within 30; then
    result fail motion_ends "the saver did not come back"
  else
    local before=$(date +%s%N)
    as_user_wait swaymsg -q -- seat seat0 cursor move 40 40
    if ! saver_gone_within 3; then
      result fail motion_ends "the saver runs on after a pointer move"
    else
      local ended=$(date +%s%N)
      as_user_wait swaymsg -q -- seat seat0 cursor move 0 0
      echo "motion_ends: the saver ended $(((ended - before) / 1000000)) ms after swaymsg was started to move" \
        "the pointer, which itself takes $((($(date +%s%N) - ended) / 1000000)) ms (goal 100 ms from the move)"
      result ok motion_ends
    fi
  fi

  # Each inhibitor is judged once it holds (a loaded machine starts a program slowly), from an
  # activity that ends any saver come meanwhile.
  as_user foot -e sleep 600 > /dev/null 2>&1 &
  local foot=$!
  helpers+=($foot)
  until_true 20 foot_mapped
  activity
  if ! no_saver_for 8; then
    result fail inhibit_window "the saver came while the foot window keeps the desktop awake"
  else
    kill -TERM "$foot" 2> /dev/null
    rm -f "$count"
    if saver_within 30; then result ok inhibit_window; else result fail inhibit_window "no saver once the window closed"; fi
  fi

  exec {hold}> >(inhibit_client > "$check/inhibit_client.log" 2>&1)
  local client=$!
  until_true 20 grep -q cookie "$check/inhibit_client.log"
  activity
  if ! no_saver_for 8; then
    result fail inhibit_bus "the saver came while a client holds an inhibitor ($(cat "$check/inhibit_client.log"))"
  else
    exec {hold}>&-
    wait_exit "$client" 5
    rm -f "$count"
    if saver_within 30; then result ok inhibit_bus; else result fail inhibit_bus "no saver once the client left the bus"; fi
  fi

  lock_case

  as_user_wait "$sway_work/app/vesperglen" --idle > "$check/second.log" 2>&1
  local second=$?
  if [ "$second" = 1 ] && grep -q "already runs" "$check/second.log"; then
    result ok second
  else
    result fail second "exit $second: $(cat "$check/second.log")"
  fi

  stop_watcher
  start_watcher sway_quiet 60
  sleep 1
  quiet_figures sway

  compositor=$sway_pid
  gone_case gone
  stop_sway
}

# start_compositor NAME SOCKET COMMAND...: a compositor other than sway, in the session; its pid in
# `compositor`, false when its socket did not come within 20 s.
start_compositor() {
  local name=$1 socket=$2
  shift 2
  wayland_display=""
  swaysock=""
  as_user DBUS_SESSION_BUS_ADDRESS="$bus" "$@" > "$check/$name.log" 2>&1 &
  compositor=$!
  helpers+=($compositor)
  for _ in $(seq 200); do
    [ -S "$runtime/$socket" ] && break
    sleep 0.1
  done
  wayland_display=$socket
  [ -S "$runtime/$socket" ]
}

# gone_case NAME: the compositor ended, the watcher ends with 0.
gone_case() {
  kill -TERM "$compositor" 2> /dev/null
  if wait_exit "$watcher" 5; then
    wait "$watcher"
    local code=$?
    watcher=""
    if [ "$code" = 0 ]; then result ok "$1"; else result fail "$1" "exit $code"; fi
  else
    result fail "$1" "the watcher runs on without its compositor"
    stop_watcher
  fi
}

# shows_by NAME SOURCE: the saver within 30 s, the watcher told by SOURCE.
shows_by() {
  if ! saver_within 30; then
    result fail "$1" "no saver: $(tail -n 3 "$check/watcher_$1.log" | tr '\n' ' ')"
  elif ! grep -q "told by $2" "$check/watcher_$1.log"; then
    result fail "$1" "not told by $2: $(head -n 1 "$check/watcher_$1.log")"
  else
    result ok "$1"
  fi
}

# KWin 5.27 offers ext_idle_notifier_v1. No input can be given to its virtual backend, so only the
# saver's coming and the compositor's going are checked there.
kwin_cases() {
  if ! command -v kwin_wayland > /dev/null; then
    echo "kwin: SKIPPED: kwin_wayland is missing (scripts/install_deps.sh desktops)"
    return
  fi
  # A copy, without the file capability the binary carries, which a container may refuse.
  cp "$(command -v kwin_wayland)" "$sway_work/kwin_wayland"
  if ! start_compositor kwin vesperglen-idle-kwin "$sway_work/kwin_wayland" --virtual --width 1280 --height 720 \
    --socket vesperglen-idle-kwin --no-lockscreen --no-global-shortcuts; then
    result fail kwin_shows "KWin did not start: $(tail -n 3 "$check/kwin.log" | tr '\n' ' ')"
    return
  fi
  start_watcher kwin_shows 3
  shows_by kwin_shows ext_idle_notifier_v1
  gone_case kwin_gone
}

# Mutter's idle monitor, over the session bus: ResetIdletime (a testing method Mutter answers when
# MUTTER_DEBUG_RESET_IDLETIME is set) stands for activity.
mutter_cases() {
  if ! command -v mutter > /dev/null; then
    echo "mutter: SKIPPED: mutter is missing (scripts/install_deps.sh desktops)"
    return
  fi
  if ! start_compositor mutter vesperglen-idle-mutter env MUTTER_DEBUG_RESET_IDLETIME=1 mutter --wayland --headless \
    --virtual-monitor 1280x720 --no-x11 --wayland-display vesperglen-idle-mutter; then
    result fail mutter_shows "Mutter did not start: $(tail -n 3 "$check/mutter.log" | tr '\n' ' ')"
    return
  fi
  start_watcher mutter_shows 3
  shows_by mutter_shows org.gnome.Mutter.IdleMonitor
  local before=$(date +%s%N)
  as_user_wait DBUS_SESSION_BUS_ADDRESS="$bus" /usr/bin/python3 -c '
from gi.repository import Gio
Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
    "org.gnome.Mutter.IdleMonitor", "ResetIdletime", None, None, 0, 5000, None)'
  if [ -z "$saver" ] || ! saver_gone_within 3; then
    result fail mutter_active "the saver runs on after activity"
  else
    echo "mutter_active: the saver ended $((($(date +%s%N) - before) / 1000000)) ms after the reset"
    rm -f "$count"
    if saver_within 30; then result ok mutter_active; else result fail mutter_active "the saver did not come back"; fi
  fi
  stop_watcher
  start_watcher mutter_quiet 60
  sleep 1
  quiet_figures mutter
  gone_case mutter_gone
}

# registry LINES...: the user's settings file holding these values on the saver's key.
registry() {
  local text='REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n'
  local line
  for line in "$@"; do text+="$line\n"; done
  as_user_wait sh -c 'printf "$1" > "$2"' sh "$text" "$runtime/registry.reg"
}

# The lock 2 s after the saver shows, by a command of the user's: sway 1.7 offers no session
# lock, so the saver ends first.
lock_case() {
  stop_watcher
  registry '"locktimeout"=dword:00000002' "\"lockcommand\"=\"touch $runtime/locked\""
  # Without a session bus, too: it works from the compositor alone.
  start_watcher lock 3 DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/no-bus"
  # Its first frame may come after the lock, on a slow machine.
  if ! until_true 30 saver_started; then
    result fail lock "no saver"
  elif ! until_true 10 test -e "$runtime/locked"; then
    result fail lock "the lock command did not run"
  elif kill -0 "$saver" 2> /dev/null; then
    result fail lock "the locker started while the saver still shows"
  elif ! no_saver_for 5; then
    result fail lock "the saver came back while still idle"
  else
    result ok lock
  fi
  if [ "$(grep -c "no session bus" "$check/watcher_lock.log")" = 1 ]; then
    result ok no_bus
  else
    result fail no_bus "not one line about the missing bus: $(head -n 3 "$check/watcher_lock.log" | tr '\n' ' ')"
  fi
  registry
  activity
}

# weston offers no idle protocol: without a bus (and so without Mutter's monitor) the watcher has
# no idle source, says so and exits with 1.
no_source_case() {
  if ! command -v weston > /dev/null; then
    echo "no_source: SKIPPED: weston is missing"
    return
  fi
  if ! start_compositor weston vesperglen-idle-weston weston --backend=headless-backend.so \
    --socket=vesperglen-idle-weston --idle-time=0; then
    result fail no_source "weston did not start"
    return
  fi
  as_user_wait DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/no-bus" "$sway_work/app/vesperglen" --idle \
    > "$check/watcher_no_source.log" 2>&1
  local code=$?
  if [ "$code" = 1 ] && grep -q "no idle source" "$check/watcher_no_source.log"; then
    result ok no_source
  else
    result fail no_source "exit $code: $(cat "$check/watcher_no_source.log")"
  fi
  kill -TERM "$compositor" 2> /dev/null
}

# quiet_figures NAME: the watcher waiting for 10 s (a longer timeout than that, as while the user
# works): CPU ticks, wake-ups a second and resident memory.
quiet_figures() {
  local pid=$watcher
  local before_ticks before_wakes
  before_ticks=$(ticks "$pid")
  before_wakes=$(wakeups "$pid")
  sleep 10
  local wakes
  wakes=$(wakeups_since "$before_wakes" "$pid")
  echo "$1 quiet: $(($(ticks "$pid") - before_ticks)) ticks in 10 s, $(awk -v w="$wakes" 'BEGIN { printf "%.1f", w / 10 }') wake-ups/s," \
    "$(awk '/^VmRSS/ { print $2 " " $3 }' "/proc/$pid/status") resident"
}

# One session bus for all: the watcher's service and GNOME's idle monitor are on it.
as_user dbus-daemon --session --nofork --address="$bus" > /dev/null 2>&1 &
helpers+=($!)
for _ in $(seq 50); do [ -S "$runtime/bus" ] && break; sleep 0.1; done
sway_cases
no_source_case
kwin_cases
mutter_cases
echo "idle_check: $passed passed, $failed failed"
[ "$failed" = 0 ]
