# Sourced by the scripts that watch a program they started.
# wait_exit PID SECONDS: waits up to SECONDS (tenths allowed) for process PID to end, without
# reaping it; false when it is still running then.
wait_exit() {
  for _ in $(seq "$(awk -v s="$2" 'BEGIN { print int(s * 10) }')"); do
    kill -0 "$1" 2> /dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$1" 2> /dev/null
}

# ticks PID: the processor time process PID has taken (user and system), in clock ticks
# (getconf CLK_TCK a second); 0 once it has ended.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2> /dev/null || echo 0; }
