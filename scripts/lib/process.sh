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

# wait_frames FILE SECONDS [FRAMES]: waits up to SECONDS for a saver run with
# VESPERGLEN_FRAME_COUNT=FILE to have shown FRAMES frames (default 1, its first); false when it has
# not by then. A loaded machine can take far longer to
# start a program than a quiet one, so checks wait for this rather than for a fixed time.
wait_frames() {
  for _ in $(seq "$(awk -v s="$2" 'BEGIN { print int(s * 10) }')"); do
    [ "$(head -n 1 "$1" 2> /dev/null || echo 0)" -ge "${3:-1}" ] 2> /dev/null && return 0
    sleep 0.1
  done
  return 1
}

# ticks PID: the processor time process PID has taken (user and system), in clock ticks
# (getconf CLK_TCK a second); 0 once it has ended.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2> /dev/null || echo 0; }

# Times the threads of a process were woken (voluntary context switches): a polling loop can take
# too few ticks to show as CPU and still wake thousands of times a second. Counted per thread,
# since a thread that ends takes its count with it.
# wakeups PID: one "thread count" line per thread of process PID.
wakeups() {
  local task
  for task in /proc/"$1"/task/*; do
    echo "${task##*/} $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2> /dev/null || echo 0)"
  done
}
# wakeups_since BEFORE PID: wake-ups of the threads of PID alive now since BEFORE (an earlier
# "wakeups PID"); threads started since count from 0.
wakeups_since() {
  wakeups "$2" | awk -v before="$1" 'BEGIN { n = split(before, l, "\n"); for (i = 1; i <= n; i++) { split(l[i], f, " "); was[f[1]] = f[2] } }
    { total += $2 - ($1 in was ? was[$1] : 0) } END { print total + 0 }'
}
