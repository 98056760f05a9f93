#!/bin/bash
# Preview benchmark: the CPU the saver's preview (/p) takes while it shows, for Linux builds
# drawing into an Xvfb root window and Windows builds under Wine inside a preview pane, all in one
# run so that builds can be compared. Prints figures, judges nothing.
set -u

usage() {
  cat <<'TEXT'
Usage: bench/preview_cpu.sh [--seconds N] [--linux NAME=BUILD_DIR]... [--wine NAME=LOADER:PACKAGE_DIR]...
                            [--host preview_host.exe]

Starts an 800x600 Xvfb screen, runs each build's preview for a warm-up of 3 s and then N seconds
(default 10), and reads utime+stime of the saver (and, under Wine, of its wineserver) from
/proc/<pid>/stat, and the saver's wake-ups from /proc/<pid>/task/*/status. CPU is in percent of
one core.
  --linux NAME=DIR          a Linux build folder holding vesperglen and its content: vesperglen /p <root>
  --wine NAME=LOADER:DIR    a Windows package folder (Vesperglen.scr, install.bat, Data) run by the Wine
                            loader LOADER inside the pane of --host (build/win64/preview_host.exe)
  --host FILE               the preview pane program for the Wine runs
TEXT
}

seconds=10
runs=()
host=""
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    --seconds) seconds=$2; shift 2 ;;
    --linux) runs+=("linux=$2"); shift 2 ;;
    --wine) runs+=("wine=$2"); shift 2 ;;
    --host) host=$2; shift 2 ;;
    *) usage >&2; exit 2 ;;
  esac
done
[ ${#runs[@]} -gt 0 ] || { usage >&2; exit 2; }

work=$(mktemp -d)
. "$(dirname "$0")/../scripts/lib/x_server.sh"
start_xvfb 800x600x24
xpid=$xvfb
export DISPLAY=:$display
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
spid=""
cleanup() {
  [ -n "$spid" ] && kill "$spid" 2> /dev/null
  [ -d "$WINEPREFIX" ] && wineserver -k 2> /dev/null
  kill "$xpid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)
. "$(dirname "$0")/../scripts/lib/process.sh"
root=$(( $(xwininfo -root | awk '/Window id:/ {print $4}') ))

# The wineserver of this prefix: its working folder is the prefix's server folder.
wineserver_pid() {
  local server pid
  server=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for pid in $(pgrep -x wineserver) $(pgrep -x wineserver64); do
    [ "$(basename "$(readlink "/proc/$pid/cwd")")" = "$server" ] && { echo "$pid"; return; }
  done
}


measure() {
  local name=$1 pid=$2 server=${3:-} s0 s1 w0 w1 c0 c1
  sleep 3
  s0=$(ticks "$pid"); c0=$(wakeups "$pid"); w0=0; [ -n "$server" ] && w0=$(ticks "$server")
  sleep "$seconds"
  s1=$(ticks "$pid"); c1=$(wakeups_since "$c0" "$pid"); w1=0; [ -n "$server" ] && w1=$(ticks "$server")
  awk -v n="$name" -v s=$((s1 - s0)) -v c="$c1" -v w=$((w1 - w0)) -v t="$seconds" -v hz="$hz" \
    -v ws="${server:+1}" 'BEGIN { printf "%-24s saver %6.2f%% %7.1f wakeups/s", n, 100*s/hz/t, c/t;
      if (ws) printf "   wineserver %6.2f%%", 100*w/hz/t; printf "\n" }'
}

printf 'preview CPU over %s s, percent of one core\n' "$seconds"
for run in "${runs[@]}"; do
  kind=${run%%=*}
  rest=${run#*=}
  name=${rest%%=*}
  target=${rest#*=}
  if [ "$kind" = linux ]; then
    SDL_AUDIODRIVER=dummy VESPERGLEN_REGISTRY="$work/registry.reg" "$target/vesperglen" /p "$root" > /dev/null 2>&1 &
    spid=$!
    measure "linux $name" "$spid"
    kill -TERM "$spid" 2> /dev/null
    wait "$spid" 2> /dev/null
  else
    loader=${target%%:*}
    package=${target#*:}
    [ -d "$WINEPREFIX" ] || "$loader" wineboot -i > /dev/null 2>&1
    (cd "$package" && "$loader" cmd /c install.bat) > /dev/null 2>&1
    "$loader" "$host" "$(winepath -w "$package/Vesperglen.scr" 2> /dev/null | tr -d '\r')" $((seconds + 5)) \
      > "$work/host.log" 2>&1 &
    spid=$!
    saver=""
    for _ in $(seq 100); do
      saver=$(pgrep -f 'Vesperglen[.]scr.*/p [0-9]' | head -1)
      [ -n "$saver" ] && break
      sleep 0.2
    done
    if [ -z "$saver" ]; then
      echo "wine $name: the preview did not start"
    else
      measure "wine $name" "$saver" "$(wineserver_pid)"
    fi
    wait "$spid" 2> /dev/null
    tr -d '\r' < "$work/host.log" | tail -1 | sed "s/^/  $name host: /"
  fi
  spid=""
done
