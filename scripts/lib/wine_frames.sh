# Sourced by scripts/wine_check.sh and scripts/wine_installer_check.sh: the Linux build's recorded
# run that Windows runs are compared with, and the comparison.

# The settings of the compared runs: 30 s scenes, volume 80, clock shown, music and sounds on.
settings_hex=0000000050000000000100000000000001010000

# Records $3 frames of the Linux build in folder $4 (every 20th), over the content of installation
# folder $2, with the Linux build in folder $1; its output goes to $5.
record_linux_frames() {
  local host=$1 content=$2 count=$3 out=$4 log=$5 work hex
  work=$(dirname "$out")
  "$host/tools/vesperglen_content" --registry "$work/machine.reg" "$content"
  hex=$(sed 's/../&,/g; s/,$//' <<< "$settings_hex")
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n"settings"=hex:%s\n' \
    "$hex" > "$work/user.reg"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VESPERGLEN_MACHINE_REGISTRY="$work/machine.reg" \
    VESPERGLEN_REGISTRY="$work/user.reg" VESPERGLEN_FRAME_MS=100 VESPERGLEN_FRAMES=$count \
    VESPERGLEN_CAPTURE="$out" VESPERGLEN_CAPTURE_EVERY=20 \
    timeout 600 "$host/vesperglen" /s > "$log" 2>&1
}

# Compares every frame of folder $1 with the frame of the same name in folder $2, one line per
# frame into file $3. Sets frames_compared and frames_bad; false when a Linux frame is missing.
#
# Per-pixel difference: the largest of the three channel differences, 0..255. The clock's corner
# is left out: the two runs show different wall times in different formats. Limits, from looking
# at the pictures: matching runs stay under mean 1.6, 99th percentile 3 and a few dozen pixels
# off by more than 48 (texel ties on seams between pictures); a 25-pixel sprite missing or
# misplaced, a 10% tint error or a 2 s timing slip each break at least one of them.
compare_frame_dirs() {
  local windows_frame name linux_frame report=$3
  frames_compared=0
  frames_bad=0
  : > "$report"
  for windows_frame in "$1"/frame_*.png; do
    [ -f "$windows_frame" ] || continue
    name=$(basename "$windows_frame")
    linux_frame=$2/$name
    [ -f "$linux_frame" ] || { frames_missing=$name; return 1; }
    frames_compared=$((frames_compared + 1))
    convert "$windows_frame" "$linux_frame" -compose difference -composite -separate \
      -evaluate-sequence max -fill black -draw "rectangle 660,555 799,599" -depth 8 gray:- |
      python3 -c '
import sys
data = sys.stdin.buffer.read()
histogram = [data.count(bytes([i])) for i in range(256)]
n = len(data)
mean = sum(i * c for i, c in enumerate(histogram)) / n
total, p99 = 0, 255
for i, c in enumerate(histogram):
    total += c
    if total >= 0.99 * n:
        p99 = i
        break
over = sum(histogram[49:])
ok = mean <= 2.5 and p99 <= 6 and over <= 150
print("%s mean %.2f p99 %d over48 %d %s" % (sys.argv[1], mean, p99, over, "ok" if ok else "BAD"))
' "$name" >> "$report"
  done
  frames_bad=$(grep -c 'BAD$' "$report")
  return 0
}

# Passes or fails case $1 (with check_tally.sh's result): the frames in folder $2 against
# those of folder $3, with the report in file $4; $frames frames were recorded, every 20th kept,
# and the Windows run's output is in file $5.
check_frames() {
  if ! compare_frame_dirs "$2" "$3" "$4"; then
    result fail "$1" "no Linux frame $frames_missing"
    return
  fi
  cat "$4"
  if [ "$frames_compared" -lt $((frames / 20 * 3 / 4)) ]; then
    result fail "$1" "only $frames_compared frames captured (see $5)"
  elif [ "$frames_bad" -gt 0 ]; then
    result fail "$1" "$frames_bad of $frames_compared frames differ beyond the limits"
  else
    result ok "$1: $frames_compared frames, $(awk '{m += $3; if ($5 > p) p = $5} END {printf "mean %.2f, worst p99 %d", m / NR, p}' "$4")"
  fi
}
