# Sourced by the checks that run on an X screen (scripts/x11_check.sh, scripts/package_check.sh).
# start_xvfb WxHxDEPTH [Xvfb options...]: an Xvfb screen on a free display; sets xvfb (its pid)
# and display (empty when it did not start). Its log and display number go to $check.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp "${@:2}" 3> "$check/display" 2> "$check/xvfb.log" &
  xvfb=$!
  display=""
  # A loaded machine can take seconds to start an X server.
  for _ in $(seq 300); do
    display=$(cat "$check/display" 2> /dev/null)
    [ -n "$display" ] && break
    sleep 0.1
  done
}
