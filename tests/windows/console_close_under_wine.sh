#!/usr/bin/env bash
# The cross-built tool under Wine, in a read that waits (the adapter answers its check, then no
# block), is told that its console window is being closed, the way Windows tells it: a thread of
# its own runs the system's console control routine with CTRL_CLOSE_EVENT while its other threads
# are held (console_close.exe), and the process is ended once its handlers have returned, as
# Windows ends it. Its private image folder in %TEMP% must be gone: only the handlers ran.
#
#   console_close_under_wine.sh WINDOWS_BIN_DIR LINUX_BIN_DIR
# WINEPREFIX must name a ready Wine prefix; WINE the 64-bit loader.
set -euo pipefail
win_bin=$(realpath "$1")
linux_bin=$(realpath "$2")
wine=${WINE:-wine64}
: "${WINEPREFIX:?a Wine prefix is needed}"
fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=
tool_pid=
cleanup() {
  [[ -n $tool_pid ]] && kill "$tool_pid" 2>/dev/null && wait "$tool_pid" 2>/dev/null
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -f "$WINEPREFIX/dosdevices/com6"
  rm -rf "$work"
}
trap cleanup EXIT

# The image folders of the tool in the prefix's %TEMP%, wherever the Wine version puts it.
folders() { find "$WINEPREFIX/drive_c/users" -maxdepth 6 -type d -name 'kesta-px-*' 2>/dev/null; }
[[ -z $(folders) ]] || fail "image folders before the test: $(folders)"

# No chip: the adapter answers the check before the first block, then the block waits.
coproc SIM { exec "$linux_bin/kesta-px-adapter-sim" --frame-idle 2000; }
sim_pid=$SIM_PID
read -r -t 10 device <&"${SIM[0]}" || fail "the simulator did not start"
ln -sfn "$device" "$WINEPREFIX/dosdevices/com6"

cd "$work"
"$wine" "$win_bin/kesta-px-cli.exe" read --port COM6 --chip 24c16 --type 0 out.kst 2>"$work/err.txt" &
tool_pid=$!
folder=
for _ in $(seq 1 300); do
  folder=$(folders | head -n 1)
  [[ -n $folder ]] && grep -q "Чтение 24C16" "$work/err.txt" 2>/dev/null && break
  sleep 0.1
done
[[ -n $folder ]] || fail "the tool made no image folder: $(cat "$work/err.txt")"
grep -q "Чтение 24C16" "$work/err.txt" || fail "the read did not start: $(cat "$work/err.txt")"
[[ -e $folder/~dev24c16.tmp ]] || fail "no chip image in $folder"
name=$(basename "$folder")
windows_pid=${name#kesta-px-}
windows_pid=${windows_pid%%-*}

"$wine" "$win_bin/console_close.exe" "$windows_pid" || fail "the console close did not reach the tool"
{ kill -KILL "$tool_pid" && wait "$tool_pid"; } 2>/dev/null || true
tool_pid=
[[ ! -e $folder ]] || fail "the image folder is left after the console closed: $(ls -la "$folder")"
echo "windows tool, console closed during a read: image folder removed"
