#!/usr/bin/env bash
# The window as a technician on Windows uses it: kesta-px.exe under Wine with Qt's windows
# platform on a virtual screen with a window manager, beside the Linux window driven the same way
# by keyboard: New for type 6, an apartment's code typed into the table, "Сохранить как..."
# through each system's own file dialog (Qt's on Linux, Wine's native one) under a Cyrillic name. The two files are equal
# byte for byte. A screenshot of each window is left in SHOTS_DIR when one is given.
#
#   window_under_wine.sh WINDOWS_BIN_DIR LINUX_BIN_DIR [SHOTS_DIR]
# WINEPREFIX must name a ready Wine prefix; WINE the 64-bit loader.
set -euo pipefail
win_bin=$(realpath "$1")
linux_bin=$(realpath "$2")
shots=${3:+$(realpath "$3")}
wine=${WINE:-wine64}
: "${WINEPREFIX:?a Wine prefix is needed}"
fail() { echo "FAILED: window under Wine: $*" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A screen of its own and a window manager on it, so that windows get focus as on a desktop.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 60); do [[ -s $work/display ]] && break; sleep 0.5; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# Russian beside English on the keyboard: xdotool then types the Cyrillic names with real keys.
setxkbmap -layout us,ru
sleep 1

# Waits for a window whose title matches $1 and prints its id.
window_of() {
  local id
  for _ in $(seq 1 120); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}

# Waits until `file` exists and has stopped growing.
wait_for_file() {
  for _ in $(seq 1 120); do
    [[ -s $1 ]] && return 0
    sleep 0.5
  done
  return 1
}

# Fails unless the $3 window saved the file $1; the screen of a failure is kept as $2-unsaved.png.
expect_saved() {
  wait_for_file "$1" && return 0
  [[ -z $shots ]] || import -window root "$shots/$2-unsaved.png"
  fail "the $3 window saved nothing${shots:+ (the screen: $shots/$2-unsaved.png)}"
}

# Waits until another window than $1 is the active one (the file dialog; Wine's has no title).
dialog_over() {
  local active
  for _ in $(seq 1 120); do
    active=$(xdotool getactivewindow 2>/dev/null || true)
    [[ -n $active && $active != "$1" ]] && { echo "$active"; return 0; }
    sleep 0.5
  done
  return 1
}

# The same keystrokes for both windows: Tab to the type selector, its last entry (type 6), New;
# back into the table, whose cursor stands in apartment 0's code cell, the code 1234 typed and
# entered; Save As, the file's full name typed into the dialog's name field.
drive() {
  local window=$1 name=$2 shot=$3
  xdotool windowactivate --sync "$window"
  sleep 1
  xdotool key --delay 300 Tab End ctrl+n
  sleep 2
  xdotool key --delay 300 shift+Tab
  xdotool type --delay 200 1234
  xdotool key --delay 300 Return
  sleep 1
  [[ -z $shots ]] || import -window root "$shots/$shot"
  xdotool key ctrl+shift+s
  local dialog
  dialog=$(dialog_over "$window") || fail "no save dialog over the window"
  # Shown, then a moment for its name field to take the focus (a loaded machine is slow here).
  for _ in $(seq 1 60); do
    xwininfo -id "$dialog" 2>/dev/null | grep -q 'IsViewable' && break
    sleep 0.5
  done
  sleep 3
  xdotool key --delay 200 ctrl+a
  # Slowly: Wine loses a letter now and then when the Cyrillic ones come fast on a loaded machine.
  xdotool type --delay 250 "$name"
  sleep 0.5
  [[ -z $shots ]] || import -window root "$shots/${shot%.png}-dialog.png"
  xdotool key Return
}

# --- The Linux window ---------------------------------------------------------------------------
mkdir -p "$work/linux-home"
HOME=$work/linux-home XDG_CONFIG_HOME=$work/linux-home/.config XDG_DATA_HOME=$work/linux-home/.local/share \
  QT_QPA_PLATFORM=xcb "$linux_bin/kesta-px" >"$work/linux.log" 2>&1 &
pids+=($!)
linux_window=$(window_of 'KESTA_PX') || fail "the Linux window did not show"
drive "$linux_window" "$work/ключи-линукс.kst" linux-window.png
expect_saved "$work/ключи-линукс.kst" linux-window Linux
kill "${pids[-1]}"
for _ in $(seq 1 40); do xdotool search --onlyvisible --name 'KESTA_PX' >/dev/null 2>&1 || break; sleep 0.5; done

# --- The Windows window -------------------------------------------------------------------------
windows_name=$("$wine" winepath -w "$work/ключи-виндоус.kst" 2>/dev/null)
"$wine" "$win_bin/kesta-px.exe" >"$work/windows.log" 2>&1 &
pids+=($!)
windows_window=$(window_of 'KESTA_PX') || fail "the Windows window did not show"
drive "$windows_window" "$windows_name" windows-window.png
expect_saved "$work/ключи-виндоус.kst" windows-window Windows

cmp "$work/ключи-линукс.kst" "$work/ключи-виндоус.kst" || fail "the two windows' files differ"
echo "windows window: type 6 with a typed code saved under a Cyrillic name, equal to the Linux window's: ok"
