# Sourced by the scripts that run on an X screen.
# start_x SERVER [options...]: an X server (Xvfb, Xephyr) on a free display, its messages appended
# to $x_log (default: none kept). Sets x_pid and display (the display's number; empty when it did
# not start within 30 s, as a loaded machine can take seconds).
start_x() {
  local file
  file=$(mktemp)
  "$@" -displayfd 3 3> "$file" > /dev/null 2>> "${x_log:-/dev/null}" &
  x_pid=$!
  display=""
  for _ in $(seq 300); do
    display=$(cat "$file" 2> /dev/null)
    [ -n "$display" ] && break
    sleep 0.1
  done
  rm -f "$file"
}

# start_xvfb WxHxDEPTH [Xvfb options...]: an Xvfb screen of that size, as start_x; xvfb gets its pid.
start_xvfb() {
  start_x Xvfb -screen 0 "$1" -nolisten tcp "${@:2}"
  xvfb=$x_pid
}
