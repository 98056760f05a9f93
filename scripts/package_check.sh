#!/bin/bash
# Checks the Debian package as a user meets it: installs build/packages/vesperglen_*.deb with apt,
# runs the installed hack under the XScreenSaver daemon on an Xvfb screen as an ordinary user
# (made for the check, with the plain `programs:` line the README gives), checks that it draws and
# that stderr holds no ALSA chatter, that the idle watcher's autostart entry does nothing in an X
# session, then purges the package and checks that nothing it brought is
# left: no file, no folder, no configuration file. Run as root (after scripts/package.sh).
# Pictures and logs: build/packages/check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh package
deb=$(ls build/packages/vesperglen_*_amd64.deb | tail -n 1)
check=build/packages/check
user=vgcheck
rm -rf "$check"
mkdir -p "$check"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
  id "$user" > /dev/null 2>&1 && { pkill -u "$user" 2> /dev/null || true; userdel -r "$user" 2> /dev/null || true; }
  return 0
}
trap cleanup EXIT
cleanup  # a user left by a check that was killed

# What the package brings, and which of its folders were there before (those stay).
dpkg-query -W -f='${Status}' vesperglen 2> /dev/null | grep -q installed && apt-get purge -y -qq vesperglen > /dev/null
dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's|/$||' | grep -v '^$' > "$check/files"
: > "$check/folders_before"
while read -r path; do [ -d "$path" ] && echo "$path" >> "$check/folders_before"; done < "$check/files"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" > "$check/apt_install.log" 2>&1 ||
  { cat "$check/apt_install.log"; exit 1; }
echo "installed $deb"

# ---- The installed hack under the XScreenSaver daemon, as an ordinary user ----------------
useradd -m "$user"
home=$(getent passwd "$user" | cut -d: -f6)
cat > "$home/.xscreensaver" <<'CONF'
mode:		one
selected:	0
timeout:	0:30:00
lock:		False
splash:		False
programs:	"Vesperglen"  vesperglen --root  \n
CONF
chown "$user:" "$home/.xscreensaver"

. scripts/lib/x_server.sh
x_log=$check/xvfb.log
start_xvfb 1024x768x24 -ac -br
[ -n "$display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
as_user() { runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin DISPLAY=":$display" "$@"; }

as_user xscreensaver -no-splash -verbose > "$check/xscreensaver.log" 2>&1 &
# The daemon answers before it can act on a command; on a loaded machine that takes a while.
activated=""
for _ in $(seq 60); do
  sleep 0.5
  as_user xscreensaver-command -activate > "$check/activate.log" 2>&1 && { activated=yes; break; }
done
[ -n "$activated" ] || fail "xscreensaver-command -activate: $(cat "$check/activate.log")"
# Loading the content takes a few seconds on a loaded machine; the picture is there when it is bright.
drawn=""
for _ in $(seq 40); do
  sleep 1
  DISPLAY=":$display" import -window root "$check/screen.png" 2> /dev/null || continue
  # Bright and varied: not the black of a blanked screen, nor one flat colour.
  read -r mean spread < <(convert "$check/screen.png" -colorspace Gray -format '%[fx:mean] %[fx:standard_deviation]\n' info:)
  awk -v m="$mean" -v s="$spread" 'BEGIN { exit !(m > 0.12 && s > 0.05) }' && { drawn=$mean; break; }
done
if [ -n "$drawn" ]; then
  echo "ok: the installed hack draws under xscreensaver (mean brightness $drawn; $check/screen.png)"
else
  fail "no picture under xscreensaver ($check/screen.png, $check/xscreensaver.log)"
fi
pgrep -u "$user" -x vesperglen > /dev/null || fail "no vesperglen process of $user"
# What the hack said while it ran (its stderr is the daemon's), before the daemon ends it.
cp "$check/xscreensaver.log" "$check/while_running.log"
as_user xscreensaver-command -exit > /dev/null 2>&1 || true
sleep 1
if grep -q "ALSA lib" "$check/while_running.log"; then fail "ALSA chatter on stderr"; fi
if grep -qi "exited abnormally\|not found" "$check/while_running.log"; then
  fail "xscreensaver: $(grep -i -m1 'exited abnormally\|not found' "$check/while_running.log")"
fi
kill "$xvfb" 2> /dev/null || true
xvfb=""

# The idle watcher's autostart entry: in an X session (no WAYLAND_DISPLAY) its command does nothing.
entry=/etc/xdg/autostart/vesperglen-idle.desktop
if [ ! -f "$entry" ]; then
  fail "no autostart entry $entry"
else
  command=$(sed -n 's/^Exec=//p' "$entry")
  # shellcheck disable=SC2086  # the entry's command line, split as the desktop splits it
  if said=$(as_user $command 2>&1) && [ -z "$said" ]; then
    echo "ok: the autostart entry's command ($command) does nothing outside Wayland"
  else
    fail "the autostart command outside Wayland: $said"
  fi
fi
cleanup

# ---- Purged, nothing is left -------------------------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vesperglen > "$check/apt_purge.log" 2>&1 ||
  { cat "$check/apt_purge.log"; exit 1; }
dpkg-query -W vesperglen > /dev/null 2>&1 && fail "dpkg still knows vesperglen after the purge"
left=0
while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  grep -qxF "$path" "$check/folders_before" && continue
  echo "left behind: $path"
  left=$((left + 1))
done < "$check/files"
[ -e /etc/vesperglen ] && { echo "left behind: /etc/vesperglen"; left=$((left + 1)); }
if [ "$left" = 0 ]; then echo "ok: apt purge left nothing behind"; else fail "$left paths left after apt purge"; fi

[ "$failures" = 0 ] || { echo "package_check: $failures failed"; exit 1; }
echo "package_check: all passed"
