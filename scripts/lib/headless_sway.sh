# Sourced by scripts/wayland_check.sh, scripts/swayidle_recipe_check.sh and bench/present_bench.sh:
# a headless sway (pixman renderer, no input devices) run by an ordinary user, since sway refuses
# root, and the means to run programs in its session.
#   sway_setup              a work folder ($sway_work) the user may read, its runtime folder ($runtime)
#   copy_build BUILD NAME   the saver and its content into $sway_work/NAME (the user may not read BUILD)
#   start_sway LOG [WxH]    sway with HEADLESS-1 at WxH (default 1920x1080); $swaysock is empty
#                           when it did not start
#   stop_sway
#   as_user COMMAND...      runs it as the user in the session; in the background it execs, so $!
#                           is the command's own process
#   as_user_wait COMMAND... the same in the foreground
#   screen_off / screen_on  HEADLESS-1 off and on again; sway 1.7's headless backend cannot turn
#                           an output off (the commit fails and dpms stays on), so there the
#                           compositor is paused instead, which withholds frame callbacks alike
#                           ($off_by says which)
# sway_cleanup ends what was started and removes $sway_work.

sway_setup() {
  sway_work=$(mktemp -d /tmp/vesperglen-wayland.XXXXXX)
  chmod 755 "$sway_work"
  mkdir -p "$sway_work/run"
  user_args=()
  if [ "$(id -u)" = 0 ]; then
    local user=vesperglen-check
    id "$user" > /dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
    chown "$user" "$sway_work/run"
    user_args=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups)
  fi
  chmod 700 "$sway_work/run"
  runtime=$sway_work/run
  sway_pid=""
  wayland_display=""
  swaysock=""
  cat > "$sway_work/sway.conf" <<'CONF'
default_border none
for_window [app_id="foot"] floating enable, resize set 800 600, move position 560 240
CONF
}

copy_build() {
  mkdir -p "$sway_work/$2"
  cp "$1/vesperglen" "$sway_work/$2/"
  cp -r "$1/share" "$sway_work/$2/"
}

as_user() {
  local session=()
  [ -n "${wayland_display:-}" ] && session+=(WAYLAND_DISPLAY="$wayland_display")
  [ -n "${swaysock:-}" ] && session+=(SWAYSOCK="$swaysock")
  exec "${user_args[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" "${session[@]}" "$@"
}

as_user_wait() { (as_user "$@"); }

start_sway() {
  wayland_display=""
  swaysock=""
  rm -f "$runtime"/wayland-* "$runtime"/sway-ipc.*
  as_user WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
    sway -c "$sway_work/sway.conf" > "$1" 2>&1 &
  sway_pid=$!
  local socket=""
  for _ in $(seq 100); do
    swaysock=$(ls "$runtime"/sway-ipc.*.sock 2> /dev/null | head -n 1)
    socket=$(ls "$runtime"/wayland-? 2> /dev/null | head -n 1)
    [ -n "$swaysock" ] && [ -n "$socket" ] && break
    sleep 0.05
  done
  [ -n "$socket" ] || swaysock=""
  wayland_display=$(basename "$socket")
  as_user_wait swaymsg -q output HEADLESS-1 mode "${2:-1920x1080}" position 0 0 > /dev/null 2>&1
}

stop_sway() {
  [ -n "$sway_pid" ] || return 0
  kill -CONT "$sway_pid" 2> /dev/null
  kill -TERM "$sway_pid" 2> /dev/null
  wait "$sway_pid" 2> /dev/null
  sway_pid=""
}

screen_off() {
  as_user_wait swaymsg -q output HEADLESS-1 dpms off
  if as_user_wait swaymsg -t get_outputs | grep -q '"dpms": false'; then
    off_by=dpms
  else
    off_by=pause
    kill -STOP "$sway_pid"
  fi
}

screen_on() {
  if [ "$off_by" = pause ]; then kill -CONT "$sway_pid"; fi
  as_user_wait swaymsg -q output HEADLESS-1 dpms on
}

sway_cleanup() {
  stop_sway
  rm -rf "$sway_work"
}
