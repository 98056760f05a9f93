#!/bin/bash
# Broken installations: the saver, built with AddressSanitizer and UndefinedBehaviorSanitizer, is
# started on an installation broken in one way per case (content files missing, replaced by
# folders, FIFOs, truncated, garbage, empty, huge or unreadable; hostile settings files; edge
# cases of the content formats and the command line). Each case must end with the saver's own
# message and exit code 1, or run on to the end of its bounded run with exit code 0; never
# crash, hang or draw a sanitizer report.
set -u
cd "$(dirname "$0")/.."

usage() {
  cat <<'TEXT'
Usage: scripts/broken_install_check.sh [--jobs N] [--frames N] [--only PATTERN] [BUILD_DIR]

BUILD_DIR (default build/broken-install) is a build with -DVG_SANITIZE=ON; it is configured and
its vesperglen and content targets built when missing. Every case runs headless (DISPLAY and
WAYLAND_DISPLAY unset) as a recorded run of N frames (default 5) under `timeout`, N cases at a
time (default 2). Prints one line per case and the failures; exits 1 when a case failed.

  --only PATTERN   run only the cases whose name contains PATTERN
TEXT
}

jobs=2
frames=5
only=""
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    --jobs) jobs=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
build=${build:-build/broken-install}
limit=${VG_CASE_TIMEOUT:-60}  # seconds; most cases take about 2 s, the largest pictures under the sanitizers up to 20 s

if [ ! -x "$build/vesperglen" ] || [ ! -f "$build/share/vesperglen/content.stamp" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVG_SANITIZE=ON -DVG_TESTS=OFF >/dev/null || exit 1
  cmake --build "$build" -j2 --target vesperglen content >/dev/null || exit 1
fi
if ! grep -q "VG_SANITIZE:BOOL=ON" "$build/CMakeCache.txt"; then
  echo "broken_install_check: $build is not a sanitized build (-DVG_SANITIZE=ON)" >&2
  exit 1
fi
program=$(cd "$build" && pwd)/vesperglen
content=$(cd "$build/share/vesperglen" && pwd)
work=$(mktemp -d /tmp/vg-broken.XXXXXX)
chmod 755 "$work"
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT

# Unreadable files mean nothing to root: those cases run the saver as "nobody" when root.
as_nobody=""
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    as_nobody="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --"
  fi
fi

# ---- breaking one thing -------------------------------------------------------------------
# Each action works inside the case's installation folder ($inst) and never writes through a
# file of the pristine content.
missing() { rm -rf "$inst/$1"; }
folder() { rm -rf "$inst/$1"; mkdir -p "$inst/$1"; }
fifo() { rm -rf "$inst/$1"; mkfifo "$inst/$1"; }
truncated() { local size; size=$(stat -c %s "$inst/$1"); truncate -s $((size / 2)) "$inst/$1"; }
empty() { rm -rf "$inst/$1"; : >"$inst/$1"; }
# Bytes of the program itself: the same junk on every run, and nothing like the format.
garbage() { local size; size=$(stat -c %s "$inst/$1"); rm -f "$inst/$1"; tail -c +4097 "$program" | head -c "$size" >"$inst/$1"; }
# Sparse: no disk space, but a reader that reads it whole holds that much memory.
huge() { rm -rf "$inst/$1"; truncate -s "${2:-1G}" "$inst/$1"; }
unreadable() { chmod 000 "$inst/$1"; needs_nobody=1; }
link_loop() { rm -rf "$inst/$1"; ln -s "$(basename "$1").loop" "$inst/$1"; ln -s "$(basename "$1")" "$inst/$1.loop"; }
dangling() { rm -rf "$inst/$1"; ln -s "/nonexistent/$(basename "$1")" "$inst/$1"; }
write_file() { printf "$2" >"$inst/$1"; }  # printf escapes: \r\n, \xHH
# A registry value of the machine-wide file replaced (or added); machine_string quotes it.
machine_string() { machine_value "$1" "\"$2\""; }
machine_value() {
  local reg=$inst/registry.reg
  grep -v "^\"$1\"=" "$reg" >"$reg.new"
  [ -z "$2" ] || printf '%s\r\n' "\"$1\"=$2" >>"$reg.new"
  mv "$reg.new" "$reg"
}
user_file() { user_reg_content=$1; }       # the user's registry file, written by printf
user_setup() { user_reg_setup=$1; }        # the user's registry path made by a command
# after_run=COMMAND in a setup: what must hold once the saver has ended.
read_only_user_folder() { mkdir -p "$inst/ro"; user_reg="$inst/ro/registry.reg"; chmod 555 "$inst/ro"; needs_nobody=1; }
arguments() { args=("$@"); }
screen() { case_size=$1; }                  # VESPERGLEN_SIZE of the run
said() { said_pattern=$1; after_run=said_in_output; }  # a line the run must print (grep -E)
said_in_output() { grep -qE -- "$said_pattern" "$dir/output"; }
# The frame header of each JPEG matching the pattern (under $inst) declares another size.
jpeg_declares() {
  local f
  for f in $inst/$3; do
    python3 - "$f" "$1" "$2" <<'PY'
import sys
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = bytearray(open(path, "rb").read())
for i in range(len(data) - 8):
    if data[i] == 0xFF and 0xC0 <= data[i + 1] <= 0xC2:
        data[i + 5:i + 9] = bytes([height >> 8, height & 255, width >> 8, width & 255])
        break
open(path, "wb").write(data)
PY
  done
}
# A level file: count, then records of (name, x0, y0, x1, y1, angle, p1, p2, mirror, behind).
level_file() {
  local file=$1 count=$2; shift 2
  { head -c 64 /dev/zero; printf "$(le32 "$count")"
    while [ $# -gt 0 ]; do level_record "$@"; shift 5; done; } >"$inst/$file"
}
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
float_bits() { python3 -c "import struct,sys; print(struct.unpack('<i', struct.pack('<f', float(sys.argv[1])))[0])" "$1"; }
level_record() {  # name x0 y0 x1 y1
  printf '%s' "$1"; head -c $((32 - ${#1})) /dev/zero
  local v
  for v in "$2" "$3" "$4" "$5" 0 0 0; do printf "$(le32 "$(float_bits "$v")")"; done
  printf '\x00'; printf "$(le32 0)"
}

# ---- the cases ----------------------------------------------------------------------------
# NAME|EXPECT|ACTION ARGS...   EXPECT: 0 (runs on), 1:<message> (that message, exit 1), or
# either (runs on, or stops with one of the saver's content messages).
missing_message() { echo "1:Loading Error: Can't load $1..."; }
texture_message() { echo "1:Loading error: Couldn't load texture: $1"; }

cases=()
add() { cases+=("$1|$2|$3"); }

required_files="gameobjs.txt level0.lev level3.lev level7.lev cairn.cgo stone.msh_s font.dat"
required_pictures="sky0.jpg water4.jpg rock.jpg font.tga podsvet.jpg leaves.tga"
optional_files="_a_back0.jpg _a_back5.jpg Sounds/brook.ogg Sounds/birds1.ogg music.ogg music.xm"
for kind in missing folder fifo link_loop dangling; do
  for f in $required_files; do add "$kind Data/$f" "$(missing_message "$f")" "$kind Data/$f"; done
  for f in $required_pictures; do add "$kind Data/$f" "$(texture_message "$f")" "$kind Data/$f"; done
  for f in $optional_files; do add "$kind Data/$f" 0 "$kind Data/$f"; done
  add "$kind links.txt" "$(missing_message links.txt)" "$kind links.txt"
done
# An alpha pair that cannot be read falls back to the picture it pairs; there is no leaves1.tga.
add "missing Data/_a_leaves1.jpg" "$(texture_message leaves1.tga)" "missing Data/_a_leaves1.jpg"
add "folder Data/_a_pine.jpg" "$(texture_message pine.tga)" "folder Data/_a_pine.jpg"
add "fifo Data/_a_birch.jpg" "$(texture_message birch.tga)" "fifo Data/_a_birch.jpg"
add "missing Data/Sounds" 0 "missing Data/Sounds"
add "file Data/Sounds" 0 "empty Data/Sounds"
add "fifo Data/Sounds/rain.ogg" 0 "fifo Data/Sounds/rain.ogg"
add "folder Data/Sounds/sub.ogg" 0 "folder Data/Sounds/sub.ogg"
for kind in truncated garbage empty; do
  for f in gameobjs.txt level0.lev level3.lev cairn.cgo stone.msh_s font.dat font.tga sky0.jpg \
           leaves.tga _a_leaves1.jpg _a_back0.jpg Sounds/brook.ogg music.ogg music.xm links.txt; do
    path=Data/$f
    [ "$f" = links.txt ] && path=$f
    case "$f" in
      Sounds/*|music.*|_a_back0.jpg) add "$kind $path" 0 "$kind $path" ;;
      *) add "$kind $path" either "$kind $path" ;;
    esac
  done
done
for f in music.ogg music.xm Sounds/brook.ogg _a_back0.jpg; do add "huge Data/$f" 0 "huge Data/$f"; done
add "huge Data/music.ogg of 3 GB" 0 "huge Data/music.ogg 3G"
add "huge Data/level0.lev of 3 GB" "$(missing_message level0.lev)" "huge Data/level0.lev 3G"
for f in level0.lev gameobjs.txt stone.msh_s font.dat; do add "huge Data/$f" "$(missing_message "$f")" "huge Data/$f"; done
for f in sky0.jpg font.tga; do add "huge Data/$f" "$(texture_message "$f")" "huge Data/$f"; done
add "every JPEG declaring 4096 x 4096" "1:Loading error: Couldn't load texture: " "declared_4096_jpegs"
# Pictures found but not taken: a background is then missing, a large picture gives way to its
# plain one; each is named on stderr.
add "backgrounds declaring 65000 x 65000" 0 "jpeg_declares 65000 65000 'Data/_a_back[0-7].jpg'; said '_a_back[0-7]\.jpg does not decode as a picture; the scene shows without a background'"
add "large backgrounds declaring 65000 x 65000 at 3840 x 2160" 0 "screen 3840x2160; jpeg_declares 65000 65000 'Data/_a_back*@2x.jpg'; said '_a_back[0-7](_wide)?@2x\.jpg does not decode as a picture; _a_back[0-7](_wide)?\.jpg is drawn instead'"
add "large backgrounds of garbage at 3840 x 2160" 0 "screen 3840x2160; garbage_large_backgrounds; said '_a_back[0-7](_wide)?@2x\.jpg [A-Za-z ]+ picture; _a_back[0-7](_wide)?\.jpg is drawn instead'"
add "plain backgrounds under the large names at 3840 x 2160" 0 "screen 3840x2160; plain_as_large_backgrounds; said '_a_back[0-7]_wide@2x\.jpg is 1400 x 600, not the 2800 x 1200 of a large picture; _a_back[0-7]_wide\.jpg is drawn instead'"
add "four large skies of 4096 x 4096 at 3840 x 2160" 0 "screen 3840x2160; declared_4096_jpegs 'sky[4-7]@2x.jpg'; said 'texture budget of 320 MB'"
if [ "$(id -u)" != 0 ] || [ -n "$as_nobody" ]; then
  for f in level0.lev gameobjs.txt; do add "unreadable Data/$f" "$(missing_message "$f")" "unreadable Data/$f"; done
  add "unreadable Data/sky0.jpg" "$(texture_message sky0.jpg)" "unreadable Data/sky0.jpg"
  for f in music.ogg Sounds/brook.ogg _a_back0.jpg; do add "unreadable Data/$f" 0 "unreadable Data/$f"; done
  add "settings in a read-only folder" 0 "read_only_user_folder"
  add "unreadable settings file" 0 "user_setup chmod_000_user"
fi

# Hostile settings files (the user's file); every one is reported or ignored, never fatal.
add "settings empty" 0 "user_setup empty_user"
add "settings UTF-16 regedit export" 0 "user_setup utf16_user"
add "settings binary junk" 0 "user_setup junk_user"
add "settings symlink loop" 0 "user_setup loop_user"
add "settings dangling symlink" 0 "user_setup dangling_user"
add "settings read-only" 0 "user_setup read_only_user"
add "settings FIFO" 0 "user_setup fifo_user"
add "settings folder" 0 "user_setup folder_user"
add "settings huge" 0 "user_setup huge_user"
add "settings 19 bytes" 0 "user_file 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\\\software\\\\quarvix\\\\screensavers\\\\Vesperglen]\r\n\"settings\"=hex:00,00,00,00,50,00,00,00,00,01,00,00,00,00,00,00,01,01,00\r\n'"
add "settings 21 bytes" 0 "user_file 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\\\software\\\\quarvix\\\\screensavers\\\\Vesperglen]\r\n\"settings\"=hex:06,00,00,00,ff,00,00,00,01,01,00,00,07,00,00,00,01,01,00,00,00\r\n'"
add "settings out of range" 0 "user_file 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\\\software\\\\quarvix\\\\screensavers\\\\Vesperglen]\r\n\"settings\"=hex:ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,7f,ff,ff,ff,ff\r\n'"
add "settings of 15.99 MB with one long hex line, saved and read back" 0 "user_setup oversize_user"
add "settings unterminated" 0 "user_file 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\\\software\\\\quarvix\\\\screensavers\\\\Vesperglen]\r\n\"musicname\"=\"music.og'"
# The machine-wide file: installation folder and content choices.
add "machine registry missing" either "missing registry.reg"
add "machine registry dir elsewhere" "$(missing_message links.txt)" "machine_string dir /nonexistent"
add "scene count 0" 0 "machine_value settingsex hex:00,2f,01,03,02,01,02,01,03,00"
add "scene count 255" 0 "machine_value settingsex hex:ff,2f,01,03,02,01,02,01,03,00"
add "music start byte 5" 0 "machine_value settingsex hex:08,05,01,03,02,01,02,01,03,00"
add "settingsex 9 bytes" 0 "machine_value settingsex hex:08,2f,01,03,02,01,02,01,03"
add "music name a folder" 0 "machine_string musicname Sounds"
add "music name empty" 0 "machine_string musicname ''"
add "music name .it alone" 0 "machine_string musicname .it"
add "music name module" 0 "machine_string musicname music.xm"
add "music name missing module" 0 "machine_string musicname gone.xm"
# The design's own edge cases of the content.
add "one scene needs only level0" 0 "only_first_scene"
add "level with no placements" 0 "level_file level0.lev 0"
add "level counting past its records" 0 "level_file level0.lev 100000 sky0 -400 300 400 -300"
add "level with a negative count" 0 "level_file level0.lev -5"
add "level with reversed rectangle and unknown name" 0 "level_file level0.lev 2 sky0 400 -300 -400 300 nosuchentry 0 0 10 10"
add "object list with spaced names and plain values" 0 "write_file Data/gameobjs.txt '[p/]\r\nsky = sky0.jpg\r\nfive=5\r\n[/p]\r\n'"
add "object list without sections" 0 "write_file Data/gameobjs.txt 'sky0=sky0.jpg\r\n'"
add "object list entry without value" 0 "write_file Data/gameobjs.txt '[p/]\r\nsky0='"
add "links.txt without link1" 0 "write_file links.txt 'link2=x\r\n'"
add "font metrics with grid 0" "$(missing_message font.dat)" "font_grid 0"
add "font metrics with a negative grid" "$(missing_message font.dat)" "font_grid -16"
add "descriptor without nummeshes" 0 "write_file Data/cairn.cgo 'texture0=rock.jpg\r\n'"
add "descriptor naming a missing mesh" "$(missing_message nosuch.msh_s)" "write_file Data/cairn.cgo 'nummeshes=1\r\nmesh0=nosuch.msh_s\r\ntexture0=rock.jpg\r\n'"
add "descriptor with a huge mesh count" either "write_file Data/cairn.cgo 'nummeshes=2000000000\r\nmesh0=slab.msh_s\r\n'"
add "mesh with huge counts" either "mesh_counts 2000000000 2000000000"
add "mesh with negative counts" either "mesh_counts -1 -1"
add "command line -S" 0 "arguments -S"
add "command line /x" 0 "arguments /x"
add "command line /" 0 "arguments /"
add "command line foo-bar /s" 0 "arguments foo-bar /s"

# ---- setups that need more than one line ------------------------------------------------
empty_user() { : >"$user_reg"; }
chmod_000_user() { printf 'REGEDIT4\r\n' >"$user_reg"; chmod 000 "$user_reg"; needs_nobody=1; }
utf16_user() {
  printf '\xff\xfe' >"$user_reg"
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\r\n"settings"=hex:01,00,00,00,30,00,00,00,00,01,00,00,00,00,00,00,01,01,00,00\r\n' |
    iconv -f UTF-8 -t UTF-16LE >>"$user_reg"
}
junk_user() { tail -c +4097 "$program" | head -c 65536 >"$user_reg"; }
loop_user() { ln -s "$user_reg.b" "$user_reg"; ln -s "$user_reg" "$user_reg.b"; }
dangling_user() { ln -s /nonexistent/registry.reg "$user_reg"; }
read_only_user() { printf 'REGEDIT4\r\n' >"$user_reg"; chmod 444 "$user_reg"; }
fifo_user() { mkfifo "$user_reg"; }
folder_user() { mkdir "$user_reg"; }
huge_user() { truncate -s 3G "$user_reg"; }
# Just under the reader's 16 MB, one hex value on a single line: the save must write a file the
# next run still reads (line continuations used to take it past the limit).
oversize_user() {
  python3 - "$user_reg" <<'PY'
import sys
key = "[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\r\n"
head = "REGEDIT4\r\n\r\n" + key + '"big"=hex:'
count = (16 * 1024 * 1024 - 16384 - len(head)) // 3
open(sys.argv[1], "w").write(head + ",".join(["a5"] * count) + "\r\n")
PY
  after_run=reads_back_user
}
reads_back_user() { [ "$(stat -c %s "$user_reg")" -le 16777216 ] && grep -q '^"settings"=' "$user_reg"; }
# A grey 16 x 16 JPEG whose header declares 4096 x 4096, the largest size the readers take, in
# place of every JPEG (or those matching $1): 161 bytes each, 64 MB or more each as a texture.
declared_4096_jpegs() {
  local f jpeg=$dir/declared_4096.jpg
  local hex='ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a181616'
  hex+='183123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d71797064785c656763ff'
  hex+='c0000b081000100001011100ffc4001500010100000000000000000000000000000001ffc40014100100000000'
  hex+='000000000000000000000000ffda0008010100003f00803fffd9'
  python3 -c 'import sys; open(sys.argv[1], "wb").write(bytes.fromhex(sys.argv[2]))' "$jpeg" "$hex"
  for f in "$inst"/Data/${1:-*.jpg}; do cp "$jpeg" "$f"; done
}
garbage_large_backgrounds() {
  local f
  for f in "$inst"/Data/_a_back*@2x.jpg; do garbage "${f#"$inst"/}"; done
}
plain_as_large_backgrounds() {
  local f
  for f in "$inst"/Data/_a_back*@2x.jpg; do cp "${f%@2x.jpg}.jpg" "$f"; done
}
only_first_scene() {
  machine_value settingsex hex:01,2f,01,03,02,01,02,01,03,00
  rm -f "$inst"/Data/level[1-7].lev
}
font_grid() { { printf "$(le32 "$1")"; head -c 512 /dev/zero; } >"$inst/Data/font.dat"; }
mesh_counts() {
  { head -c 29 "$inst/Data/stone.msh_s"; printf "$(le32 "$1")$(le32 "$2")"; tail -c +38 "$inst/Data/stone.msh_s"; } >"$inst/Data/stone.msh_s.new"
  mv "$inst/Data/stone.msh_s.new" "$inst/Data/stone.msh_s"
}

# ---- running a case -----------------------------------------------------------------------
# Prints "ok <name>" or "FAIL <name>: <why>", with the saver's output after a failure.
run_case() {
  local number=$1 name=$2 expect=$3 action=$4
  local dir=$work/case$number
  inst=$dir/install
  mkdir -p "$dir"
  cp -a "$content" "$inst"
  chmod 755 "$dir"
  user_reg=$dir/user.reg
  user_reg_content=""
  user_reg_setup=""
  after_run=""
  said_pattern=""
  case_size=""
  needs_nobody=0
  args=(/s)
  machine_string dir "$inst"
  eval "$action"
  [ -z "$user_reg_content" ] || printf "$user_reg_content" >"$user_reg"
  [ -z "$user_reg_setup" ] || "$user_reg_setup"
  local runner=""
  if [ "$needs_nobody" = 1 ] && [ "$(id -u)" = 0 ]; then
    runner=$as_nobody
    chmod -R o+rwX "$dir" 2>/dev/null
    [ ! -e "$inst/ro" ] || chmod 555 "$inst/ro"
    case "$action" in unreadable*) chmod 000 "$inst/${action#unreadable }" ;; esac
    [ "$user_reg_setup" != chmod_000_user ] || chmod 000 "$user_reg"
  fi
  # The sound is mixed into a file: without a sound device the audio layer would read nothing.
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
     VESPERGLEN_AUDIO_OUT="$dir/audio.wav" VESPERGLEN_FRAMES="$frames" VESPERGLEN_FRAME_MS=20 VESPERGLEN_REGISTRY="$user_reg" \
     VESPERGLEN_MACHINE_REGISTRY="$inst/registry.reg" ${case_size:+VESPERGLEN_SIZE=$case_size} \
     ASAN_OPTIONS=exitcode=86:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:exitcode=87 \
     timeout -k 5 "$limit" $runner "$program" "${args[@]}" >"$dir/output" 2>&1 </dev/null)
  local rc=$? why=""
  if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:|Sanitizer:DEADLYSIGNAL" "$dir/output"; then
    why="sanitizer report"
  elif [ $rc = 124 ] || [ $rc = 137 ]; then
    why="hung (still running after ${limit} s)"
  elif [ $rc -gt 128 ] || [ $rc = 86 ] || [ $rc = 87 ]; then
    why="crashed (exit code $rc)"
  elif [ "$expect" = 0 ] && [ $rc != 0 ]; then
    why="stopped (exit code $rc) where it should run on"
  elif [ "${expect%%:*}" = 1 ] && { [ $rc != 1 ] || ! grep -qF -- "${expect#1:}" "$dir/output"; }; then
    why="exit code $rc without \"${expect#1:}\""
  elif [ "$expect" = either ] && [ $rc != 0 ] &&
       { [ $rc != 1 ] || ! grep -qE "Loading Error: Can't load |Loading error: Couldn't load texture: " "$dir/output"; }; then
    why="exit code $rc without a message of the saver's"
  elif [ -n "$after_run" ] && ! "$after_run"; then
    why="$after_run failed afterwards${said_pattern:+ (no line matching \"$said_pattern\")}"
  fi
  if [ -z "$why" ]; then
    echo "ok   $name (exit $rc)"
  else
    echo "FAIL $name: $why"
    tail -n 15 "$dir/output" | sed 's/^/       | /'
  fi
  chmod -R u+rwX "$dir" 2>/dev/null
  rm -rf "$dir"
}

selected=()
for entry in "${cases[@]}"; do
  [ -z "$only" ] || [[ "$entry" == *"$only"* ]] || continue
  selected+=("$entry")
done
echo "broken_install_check: ${#selected[@]} cases, $jobs at a time, $frames frames each, ${limit} s limit"
results=$work/results
: >"$results"
number=0
for entry in "${selected[@]}"; do
  number=$((number + 1))
  IFS='|' read -r name expect action <<<"$entry"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_case "$number" "$name" "$expect" "$action" >"$work/result$number" &
done
wait
for ((i = 1; i <= number; i++)); do cat "$work/result$i"; done | tee "$results"
failed=$(grep -c '^FAIL' "$results")
echo "broken_install_check: $((number - failed)) of $number cases held, $failed failed"
grep '^FAIL' "$results" | sed 's/^/  /'
[ "$failed" = 0 ]
