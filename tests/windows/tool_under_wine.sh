#!/usr/bin/env bash
# The cross-built tool under Wine beside the Linux one: the file commands on files with Cyrillic
# names give the same bytes, and through a COM port that Wine maps to the pseudo-terminal of
# kesta-px-adapter-sim the tool reads and writes a 24C16 that agrees with the simulator's chip
# file, and keeps them in its history. Then the Win32 serial port's own tests on that COM port.
#
#   tool_under_wine.sh WINDOWS_BIN_DIR LINUX_BIN_DIR
# WINEPREFIX must name a ready Wine prefix; WINE the 64-bit loader.
set -euo pipefail
win_bin=$(realpath "$1")
linux_bin=$(realpath "$2")
wine=${WINE:-wine64}
: "${WINEPREFIX:?a Wine prefix is needed}"

wcli() { "$wine" "$win_bin/kesta-px-cli.exe" "$@"; }
lcli() { "$linux_bin/kesta-px-cli" "$@"; }
fail() { echo "FAILED: $*" >&2; exit 1; }
same() { cmp -s "$1" "$2" || fail "$1 and $2 differ"; }

work=$(mktemp -d)
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -f "$WINEPREFIX/dosdevices/com5"
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/linux" "$work/windows"

# --- File commands, Cyrillic names -------------------------------------------------------------
cd "$work/windows"
for type in 0 1 2 3 4 5 6; do
  (cd ../linux && lcli new --type $type x$type.kst && lcli convert x$type.kst x$type.bin --type $type)
  wcli new --type $type "ключи-$type.kst"
  wcli convert "ключи-$type.kst" "образ-$type.bin" --type $type
  same "ключи-$type.kst" ../linux/x$type.kst
  same "образ-$type.bin" ../linux/x$type.bin
done
(cd ../linux && lcli fill-codes x6.kst f6.kst --seed 11 && lcli report f6.kst -o report.txt)
wcli fill-codes "ключи-6.kst" "коды.kst" --seed 11
wcli report "коды.kst" -o "отчёт.txt"
same "коды.kst" ../linux/f6.kst
same "отчёт.txt" ../linux/report.txt
wcli convert "образ-6.bin" "обратно.kst" --type 6
(cd ../linux && lcli convert x6.bin back.kst --type 6)
same "обратно.kst" ../linux/back.kst

status=0
wcli convert "нет-такого.kst" y.kst 2> err.txt || status=$?
[[ $status -eq 2 ]] || fail "a missing input ends with $status, not 2"
grep -q "нет-такого.kst" err.txt || fail "the message does not name the missing file: $(cat err.txt)"
echo "windows tool, file commands: ok"

# --- A 24C16 through Wine's COM port -----------------------------------------------------------
cd "$work"
(cd linux && lcli new --type 0 blank.kst && lcli fill-codes blank.kst t0.kst --seed 5 && lcli convert t0.kst chip.bin --type 0)
cp linux/chip.bin chip.bin
# A program under Wine on a busy machine may stall inside a frame for longer than the adapter's
# usual 50 ms of quiet; the test is about the port, not about that.
coproc SIM { exec "$linux_bin/kesta-px-adapter-sim" --chip 24c16 --image "$work/chip.bin" --fast --frame-idle 2000; }
sim_pid=$SIM_PID
read -r -t 10 device <&"${SIM[0]}" || fail "the simulator did not start"
ln -sfn "$device" "$WINEPREFIX/dosdevices/com5"
export KESTA_PX_UNIT_DELAY_US=50

wcli read --port COM5 --chip 24c16 --type 0 "windows/прочитано.bin" 2>/dev/null
wcli read --port COM5 --chip 24c16 --type 0 --label "Ленина 5/2" "windows/прочитано.kst" 2>/dev/null
same windows/прочитано.bin chip.bin
lcli read --port "$device" --chip 24c16 --type 0 linux/read.kst 2>/dev/null
same windows/прочитано.kst linux/read.kst
echo "windows tool, 24C16 read through COM5: ok"

# The reads are in the history, in the profile's Local AppData, with their label and the file's
# Cyrillic name; the entry gives back the chip's image.
if [[ ${KESTA_WINDOWS_HISTORY:-1} == 1 ]]; then
  wcli history list --json > "$work/list.json"
  grep -q '"label": "Ленина 5/2"' "$work/list.json" && grep -q '"operation": "read"' "$work/list.json" &&
    grep -q '"chip": "24C16"' "$work/list.json" && grep -q 'прочитано.kst' "$work/list.json" ||
    { cat "$work/list.json"; fail "the read through COM5 is not listed in the history"; }
  [[ -n $(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/kesta-px/history.sqlite') ]] ||
    fail "the history file is not in Local AppData"
  entry=$(grep -o '"id": "[0-9a-f]*"' "$work/list.json" | sed -n 1p | cut -d'"' -f4)
  wcli history export "$entry" "windows/из-истории.bin"
  same windows/из-истории.bin chip.bin
  echo "windows tool, history of the COM5 reads: ok"
fi

# Write another database and let the simulator save its chip.
(cd linux && lcli fill-codes t0.kst other.kst --seed 6 && lcli convert other.kst other.bin --type 0)
wcli write --port COM5 --chip 24c16 --type 0 linux/other.kst --verify 2>/dev/null
echo "save" >&"${SIM[1]}"
read -r -t 10 answer <&"${SIM[0]}" || fail "no answer to save"
same chip.bin linux/other.bin
echo "windows tool, 24C16 write through COM5: ok"

# The port's own tests; the chip now holds the written image.
KESTA_TEST_COM_PORT=COM5 KESTA_TEST_CHIP_IMAGE="$("$wine" winepath -w "$work/chip.bin" 2>/dev/null)" \
  "$wine" "$win_bin/kesta_win32_port_tests.exe"
