#!/bin/bash
# The Windows setup program under Wine, in a fresh prefix on an Xvfb screen, as a user meets it:
#   install    the setup with /S puts the saver in the real system folder (not SysWOW64), the
#              content under Program Files, the registry values into the view the saver reads,
#              an Add/Remove Programs entry, and makes Vesperglen the current screen saver
#   frames     the installed saver, started from the system folder by a 64-bit process as the
#              Screen Saver Settings start it, from another current folder, draws frames that
#              match the Linux build's recorded run
#   uninstall  the uninstaller with /S (and a restart of the prefix, which ends its temporary
#              copy) leaves no file, folder, registry key or value of the installation behind;
#              Wine's temporary folders are not compared
#   resources  the setup asks for administrator rights in its manifest and has version information
#   alone      the saver run where it was unpacked, with no registry values and Data\ beside it,
#              started from another folder (a double-click before any installation), finds its
#              content and draws
# The release's setup is a 32-bit program installing the 32-bit saver: it needs the 32-bit Wine
# loader (Debian's wine32); where that does not run, or with VG_INSTALLER_ARCH=win64, the check
# makes and checks the 64-bit setup under wine64 instead.
# Makes the setup first (scripts/package_windows.sh) unless VG_SKIP_BUILD=1. Pictures and logs go
# to build/installer_check.
#   VG_CHECK_FRAMES  presented frames of the recorded run (default 200, 100 ms each)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
arch=${VG_INSTALLER_ARCH:-win32}
check=$root/build/installer_check
frames=${VG_CHECK_FRAMES:-200}
key='HKLM\software\quarvix\screensavers\Vesperglen'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vesperglen'
. scripts/lib/wine_frames.sh

loader64=/usr/lib/wine/wine64
[ -x "$loader64" ] || loader64=$(command -v wine64)
loader32=/usr/lib/wine/wine
for tool in "$loader64" wineserver Xvfb convert python3 wrestool; do
  command -v "$tool" > /dev/null || { echo "wine_installer_check: $tool is missing (scripts/install_deps.sh ci)" >&2; exit 2; }
done

rm -rf "$check"
mkdir -p "$check"
export WINEPREFIX=$check/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset VESPERGLEN_FRAME_MS VESPERGLEN_FRAMES VESPERGLEN_CAPTURE VESPERGLEN_CAPTURE_EVERY
. scripts/lib/x_server.sh
start_xvfb 800x600x24
trap 'wineserver -k 2> /dev/null; kill $xvfb 2> /dev/null' EXIT
export DISPLAY=:$display
"$loader64" wineboot -i > "$check/wineboot.log" 2>&1

if [ "$arch" = win32 ] && [ "$("$loader32" cmd /c echo ready 2> /dev/null | tr -d '\r')" != ready ]; then
  echo "wine_installer_check: the 32-bit Wine loader does not run here (Debian's wine32): checking the 64-bit setup under wine64"
  arch=win64
fi
echo "wine_installer_check: the $arch setup under $([ "$arch" = win32 ] && echo "the 32-bit loader" || echo wine64)"
if [ "$arch" = win64 ]; then loader=$loader64; view=/reg:64; else loader=$loader32; view=/reg:32; fi
if [ "${VG_SKIP_BUILD:-0}" != 1 ]; then
  scripts/package_windows.sh "$arch" || exit 1
fi
setup=$(ls "$root/build/$arch"/Vesperglen-*-setup.exe 2> /dev/null | tail -1)
[ -n "$setup" ] || { echo "wine_installer_check: no setup program in build/$arch (scripts/package_windows.sh)" >&2; exit 2; }
# The Linux build the frames are compared with: the Wine check's when it is there.
host=$root/build/win64/host
[ -f "$host/CMakeCache.txt" ] || host=$root/build/$arch/host
cmake --build "$host" -j"${VG_JOBS:-2}" --target vesperglen vesperglen_content > /dev/null || exit 1

. scripts/lib/check_tally.sh

reg_cmd() { "$loader64" reg "$@" 2> /dev/null | tr -d '\r'; }
# Value $2 of key $1 in the saver's view.
reg_value() { reg_cmd query "$1" /v "$2" "$view" | sed -n "s/^ *$2 *REG_[A-Z]* *//p"; }
windows_path() { "$loader64" winepath -w "$1" 2> /dev/null | tr -d '\r'; }
# Waits for every process of the prefix and for the server to write the registry files.
settle() { timeout 120 wineserver -w 2> /dev/null; }
# What the prefix holds: files and folders of drive C (Wine's temporary folders aside), and the
# registry's keys and values, each value with its key, without the times Wine stamps on keys
# (and with its doubled backslashes single).
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . | grep -v -i -e '^\./windows/temp' -e '^\./users/[^/]*/temp' | sort) > "$1.files"
  cat "$WINEPREFIX"/system.reg "$WINEPREFIX"/user.reg |
    sed 's/\\\\/\\/g' | awk '/^\[/ { sub(/\] [0-9]+$/, "]"); key = $0; print key; next } /^[@"]/ { print key " " $0 }' |
    sort > "$1.registry"
}
# What Wine itself adds to the registry as programs run: the devices it finds (display, sound,
# network) and its drivers' own state.
wine_churn='\\Enum\\|\\Control\\Class\\|\\Control\\DeviceClasses\\|\\MMDevices\\|\\Wine\\Drivers|\\NetworkCards|^\[Hardware\\|\\Video\\'
# The administrator request in the setup's manifest, and its version resource.
check_setup_resources() {
  local manifest version
  manifest=$(wrestool -x --raw --type=24 "$setup" 2> /dev/null)
  version=$(wrestool -x --raw --type=16 "$setup" 2> /dev/null | strings -el | paste -sd ' ')
  if grep -q 'level="requireAdministrator"' <<< "$manifest" && grep -q "ProductName Vesperglen" <<< "$version" &&
     grep -q "ProductVersion [0-9]" <<< "$version"; then
    result ok "resources: the setup asks for an administrator; $(grep -o 'ProductVersion [0-9.]*' <<< "$version")"
  else
    result fail resources "manifest or version resource missing (wrestool: '$version')"
  fi
}

install_setup() {
  settle
  snapshot "$check/before"
  local status installed program_files=$WINEPREFIX/drive_c/Program\ Files\ \(x86\)/Vesperglen
  [ "$arch" = win64 ] && program_files=$WINEPREFIX/drive_c/Program\ Files/Vesperglen
  "$loader" "$(windows_path "$setup")" /S > "$check/setup.log" 2>&1
  status=$?
  installed=$(windows_path "$program_files")
  local missing=""
  [ "$status" = 0 ] || missing="$missing exit-status-$status"
  [ -f "$WINEPREFIX/drive_c/windows/system32/Vesperglen.scr" ] || missing="$missing system32/Vesperglen.scr"
  [ ! -e "$WINEPREFIX/drive_c/windows/syswow64/Vesperglen.scr" ] || missing="$missing (it went to syswow64)"
  for file in links.txt ad1.bmp uninstall.exe Data/gameobjs.txt Data/font.tga; do
    [ -f "$program_files/$file" ] || missing="$missing $file"
  done
  [ "$(reg_value "$key" dir)" = "$installed" ] || missing="$missing dir($(reg_value "$key" dir))"
  [ "$(reg_value "$key" name)" = Vesperglen ] || missing="$missing name"
  [ -n "$(reg_value "$key" musicname)" ] || missing="$missing musicname"
  local settingsex
  settingsex=$(reg_value "$key" settingsex)
  [ ${#settingsex} -eq 20 ] || missing="$missing settingsex"
  grep -q uninstall.exe <<< "$(reg_value "$uninstall_key" UninstallString)" || missing="$missing uninstall-entry"
  [ "$(reg_cmd query 'HKCU\Control Panel\Desktop' /v SCRNSAVE.EXE | sed -n 's/^ *SCRNSAVE.EXE *REG_SZ *//p')" = \
    'C:\windows\system32\Vesperglen.scr' ] || missing="$missing SCRNSAVE.EXE"
  if [ -z "$missing" ]; then
    result ok "install: $(basename "$setup") /S, the saver in system32, content in $installed, registry view ${view#/reg:}, uninstall entry, current screen saver"
  else
    result fail install "missing:$missing (see $check/setup.log)"
  fi
}

record_installed() {
  reg_cmd add "$key" /f /v settings /t REG_BINARY /d $settings_hex "$view" > /dev/null
  record_linux_frames "$host" "$root/build/$arch/package/Vesperglen" "$frames" "$check/linux" "$check/linux_run.log"
  # The 64-bit cmd starts it, as the 64-bit desktop does: it sees the real system folder.
  (cd / && VESPERGLEN_FRAME_MS=100 VESPERGLEN_FRAMES=$frames VESPERGLEN_CAPTURE_EVERY=20 \
    VESPERGLEN_CAPTURE="$(windows_path "$check/windows")" \
    timeout 900 "$loader64" cmd /c 'C:\windows\system32\Vesperglen.scr' /s) > "$check/windows_run.log" 2>&1 < /dev/null
  check_frames frames "$check/windows" "$check/linux" "$check/frames.txt" "$check/windows_run.log"
}

uninstall_setup() {
  local uninstaller status
  uninstaller=$(reg_value "$uninstall_key" QuietUninstallString | sed 's/^"\([^"]*\)".*/\1/')
  "$loader" "$uninstaller" /S > "$check/uninstall.log" 2>&1
  status=$?
  settle
  # A restart ends what the uninstaller's temporary copy left to be removed then.
  "$loader64" wineboot -r >> "$check/uninstall.log" 2>&1
  settle
  snapshot "$check/after"
  local files registry
  files=$(diff "$check/before.files" "$check/after.files" | grep '^[<>]')
  # Only what is there now and was not before counts: Wine also drops entries of its own.
  registry=$(comm -13 "$check/before.registry" "$check/after.registry" | grep -i -v -E "$wine_churn")
  registry=$registry$(grep -i -E 'quarvix|vesperglen' "$check/after.registry")
  if [ "$status" = 0 ] && [ -z "$files" ] && [ -z "$registry" ]; then
    result ok "uninstall: /S left no file, folder, registry key or value behind"
  else
    result fail uninstall "exit status $status; left behind: $(head -c 1500 <<< "$files$registry")"
  fi
}

check_alone() {
  local unpacked=$check/unpacked/Vesperglen status
  mkdir -p "$check/unpacked"
  cp -r "$root/build/$arch/package/Vesperglen" "$unpacked"
  rm -f "$unpacked/install.bat" "$unpacked/content.stamp"
  (cd / && VESPERGLEN_FRAME_MS=100 VESPERGLEN_FRAMES=60 VESPERGLEN_CAPTURE_EVERY=20 \
    VESPERGLEN_CAPTURE="$(windows_path "$check/alone")" \
    timeout 300 "$loader" "$(windows_path "$unpacked/Vesperglen.scr")" /s) > "$check/alone.log" 2>&1 < /dev/null
  status=$?
  local captured
  captured=$(ls "$check/alone" 2> /dev/null | wc -l)
  if [ "$status" = 0 ] && [ "$captured" -ge 3 ] && ! grep -q "Loading [Ee]rror" "$check/alone.log"; then
    result ok "alone: the unpacked saver, with no registry values, found Data beside it and drew $captured frames"
  else
    result fail alone "exit status $status, $captured frames (see $check/alone.log)"
  fi
}

check_setup_resources
install_setup
[ "$failed" -eq 0 ] && record_installed
uninstall_setup
check_alone
echo "wine_installer_check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
