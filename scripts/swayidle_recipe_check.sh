#!/bin/bash
# Runs the README's swayidle recipe on a headless sway, with seconds for its minutes: idle, the
# saver starts and its pid is kept; activity (a key typed) ends that one saver by its pid; idle
# again for the lock's time, the saver is ended by its pid and swaylock shows. (sway 1.7 has no
# session-lock protocol: swaylock takes the overlay layer, where the saver already is and stays on
# top, so the saver must end first.) Screenshots (grim) and logs go
# to build/recipe-check. Usage: scripts/swayidle_recipe_check.sh [BUILD] (default build/test).
set -u
cd "$(dirname "$0")/.."
build=${1:-build/test}
check=build/recipe-check
rm -rf "$check"
mkdir -p "$check"
for tool in sway swayidle swaylock grim wtype convert; do
  command -v "$tool" > /dev/null || { echo "swayidle_recipe_check: $tool is missing"; exit 1; }
done
. scripts/lib/check_tally.sh
. scripts/lib/headless_sway.sh
. scripts/lib/process.sh
sway_setup
copy_build "$build" app
idle=""
cleanup() {
  [ -n "$idle" ] && kill "$idle" 2> /dev/null
  # swaylock ends with the compositor.
  sway_cleanup
  wait 2> /dev/null
}
trap cleanup EXIT
start_sway "$check/sway.log" 1280x720
[ -n "$swaysock" ] || { echo "swayidle_recipe_check: sway did not start"; exit 1; }
pidfile=$runtime/vesperglen.pid

# The recipe as the README gives it for the sway config (its 300 and 600 s here 2 and 12).
pid='"$XDG_RUNTIME_DIR/vesperglen.pid"'
as_user PATH="$sway_work/app:$PATH" SDL_AUDIODRIVER=dummy VESPERGLEN_REGISTRY="$runtime/registry.reg" swayidle \
  timeout 2 "vesperglen /s & echo \$! > $pid" \
  resume "kill \"\$(cat $pid)\"" \
  timeout 12 "kill \"\$(cat $pid)\"; swaylock -f -c 336699" > "$check/swayidle.log" 2>&1 &
idle=$!

running() { [ -n "$1" ] && kill -0 "$1" 2> /dev/null; }

# Idle: the saver shows. A debug build under load takes seconds to load its content.
sleep 9
first=$(cat "$pidfile" 2> /dev/null || true)
as_user_wait grim "$runtime/saver.png" && cp "$runtime/saver.png" "$check/saver.png"
read -r mean spread <<< "$(stats "$check/saver.png" 1280x720+0+0)"
if running "$first" && awk -v m="$mean" -v s="$spread" 'BEGIN { exit !(m > 0.12 && s > 0.05) }'; then
  result ok saver_when_idle
else
  result fail saver_when_idle "pid '$first', picture mean $mean spread $spread"
fi

# Activity: swayidle's resume ends that saver by its pid; idle again, another starts.
as_user_wait wtype x
[ -z "$first" ] || wait_exit "$first" 3
if running "$first"; then
  result fail resume_ends_saver "the saver ($first) runs on after activity"
else
  result ok resume_ends_saver
fi

# Idle for the lock's time: the saver is ended by its pid and swaylock shows.
sleep 16
second=$(cat "$pidfile" 2> /dev/null || true)
ps -u vesperglen-check -o pid,args > "$check/processes"
as_user_wait grim "$runtime/lock.png" && cp "$runtime/lock.png" "$check/lock.png"
lock_colour=$(convert "$check/lock.png" -resize 1x1! -format '%[hex:p{0,0}]' info:)
if [ "$second" = "$first" ] || [ -z "$second" ]; then
  result fail lock_shown "no second saver after the activity ('$second')"
elif running "$second" || [ "${lock_colour:0:6}" != 336699 ]; then
  result fail lock_shown "screen colour $lock_colour; saver $second running: $(running "$second" && echo yes || echo no)"
else
  result ok lock_shown
fi
echo "swayidle_recipe_check: $passed passed, $failed failed"
[ "$failed" = 0 ]
