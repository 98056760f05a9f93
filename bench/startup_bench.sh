#!/bin/bash
# Start-up benchmark: how long the saver takes from exec to its first scene frame, and how much
# memory it holds by then, for one or more builds in one run. Prints figures, judges nothing.
set -eu

usage() {
  cat <<'TEXT'
Usage: bench/startup_bench.sh [--runs N] [--label NAME=BUILD_DIR]... [BUILD_DIR]

For each build (a build folder holding vesperglen and its default content, as the "content"
target makes it), runs `vesperglen /s` headless N times (default 10), bounded to the first scene
frame (VESPERGLEN_FRAMES=1), with the builds taking turns so that both see the same machine.
Prints the medians of:
  exit ms   exec to the end of the run: the first frame, then tear-down and the settings save
  frame ms  exec to the first scene frame presented (builds whose VESPERGLEN_TRACE prints it)
  cpu ms    user + system time of the run
  peak MB   the most memory resident at once (GNU time's maximum resident set size)
  quit ms   SIGTERM to the end of the run, sent 0, 30, 60, ... ms after exec (so mostly while
            the saver loads): median and worst

  --runs N          runs per build
  --label NAME=DIR  a build to measure, named NAME (repeatable); a bare DIR is named "new"
TEXT
}

runs=10
builds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    --runs) runs=$2; shift 2 ;;
    --label) builds+=("$2"); shift 2 ;;
    *) builds+=("new=$1"); shift ;;
  esac
done
[ ${#builds[@]} -gt 0 ] || builds=("new=build/rel")
if [ ! -x /usr/bin/time ]; then
  echo "startup_bench: needs GNU time (/usr/bin/time, Debian package \"time\")" >&2
  exit 1
fi
for build in "${builds[@]}"; do
  dir=${build#*=}
  if [ ! -x "$dir/vesperglen" ] || [ ! -d "$dir/share/vesperglen/Data" ]; then
    echo "startup_bench: $dir lacks vesperglen or its content (build the vesperglen and content targets)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY VESPERGLEN_CAPTURE VESPERGLEN_FRAME_MS VESPERGLEN_AUDIO_OUT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VESPERGLEN_FRAMES=1 VESPERGLEN_TRACE=1

# One run: appends "exit_ms frame_ms cpu_ms peak_kb" to $work/<name>.
run_once() {
  local name=$1 dir=$2 out=$work/$1.run
  export VESPERGLEN_REGISTRY=$work/$name.reg
  local start
  start=$( (echo "$EPOCHREALTIME"; exec /usr/bin/time -f "%e %U %S %M" -o "$out.time" "$dir/vesperglen" /s 2>"$out.err") )
  local end=$EPOCHREALTIME
  local frame
  frame=$(awk '/first scene frame presented/ {print $(NF-4)}' "$out.err")
  awk -v s="$start" -v e="$end" -v f="${frame:--}" '
    NR == 1 { printf "%.1f %s %.0f %d\n", (e - s) * 1000, f == "-" ? "-" : sprintf("%.1f", (f - s) * 1000),
              ($2 + $3) * 1000, $4 }' "$out.time" >>"$work/$name"
}

# One run ended by SIGTERM `delay` seconds after exec: appends the ms from the signal to the end.
quit_once() {
  local name=$1 dir=$2 delay=$3
  export VESPERGLEN_REGISTRY=$work/$name.reg
  VESPERGLEN_FRAMES= VESPERGLEN_TRACE= "$dir/vesperglen" /s 2>/dev/null &
  local pid=$!
  sleep "$delay"
  local sent=$EPOCHREALTIME
  kill -TERM "$pid"
  wait "$pid" || true  # killed before its handlers were in place: gone all the same
  awk -v s="$sent" -v e="$EPOCHREALTIME" 'BEGIN {printf "%.1f\n", (e - s) * 1000}' >>"$work/$name.quit"
}

median() {  # column $1 of file $2; "-" when no run gave it
  awk -v c="$1" '$c != "-" {print $c}' "$2" | sort -g |
    awk '{v[NR] = $1} END {if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2];
                           else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

for build in "${builds[@]}"; do run_once "${build%%=*}" "${build#*=}"; done  # warm the page cache
for build in "${builds[@]}"; do : >"$work/${build%%=*}"; done
for ((i = 0; i < runs; i++)); do
  for build in "${builds[@]}"; do run_once "${build%%=*}" "${build#*=}"; done
done
for ((i = 0; i < runs; i++)); do
  for build in "${builds[@]}"; do quit_once "${build%%=*}" "${build#*=}" "$(awk -v i="$i" 'BEGIN {print i * 0.03}')"; done
done

printf "%-10s %6s %9s %9s %8s %8s %14s\n" build runs "exit ms" "frame ms" "cpu ms" "peak MB" "quit ms (max)"
for build in "${builds[@]}"; do
  name=${build%%=*}
  printf "%-10s %6d %9s %9s %8s %8s %14s\n" "$name" "$runs" "$(median 1 "$work/$name")" "$(median 2 "$work/$name")" \
    "$(median 3 "$work/$name")" "$(awk -v k="$(median 4 "$work/$name")" 'BEGIN {printf "%.1f", k / 1024}')" \
    "$(median 1 "$work/$name.quit") ($(sort -g "$work/$name.quit" | tail -n 1))"
done
