# Sourced by scripts/wine_check.sh and bench/preview_cpu.sh.
# Times the threads of process $1 were woken (voluntary context switches): a polling loop can take
# too few ticks to show as CPU and still wake thousands of times a second.
wakeups() {
  local total=0 task
  for task in /proc/"$1"/task/*; do
    total=$((total + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2> /dev/null || echo 0)))
  done
  echo $total
}
