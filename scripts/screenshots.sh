#!/usr/bin/env bash
# Remakes the guide's pictures, docs/ru/img/NN-*.png: the window of the build (build/test/bin, or
# KESTA_BIN) on a virtual screen with a window manager, with the built-in virtual adapter and
# fixed data, driven by keyboard and mouse as a person would, one picture a step. Run it after a
# change to the window, look at the pictures, and commit them with the change.
#   scripts/screenshots.sh [OUTPUT_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$(realpath "${KESTA_BIN:-build/test/bin}")
out=$(realpath -m "${1:-docs/ru/img}")
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
[[ -x $bin/kesta-px && -x $bin/kesta-px-cli ]] || { echo "screenshots: build the window first ($bin)"; exit 1; }
mkdir -p "$out"

# A home of its own, so that the pictures do not depend on this user's settings and history.
work=$(mktemp -d "${TMPDIR:-/tmp}/kesta-shots.XXXXXX")
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb KESTA_PX_HISTORY=
unset KESTA_PX_HISTORY
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
display=:$((90 + RANDOM % 100))
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The fixed data: a FIM-72M database with its codes filled from a fixed seed, as a 24C64 image in
# the virtual adapter.
"$bin/kesta-px-cli" new --type 6 "$work/base.kst"
"$bin/kesta-px-cli" fill-codes "$work/base.kst" "$work/filled.kst" --seed 2026 2>/dev/null
"$bin/kesta-px-cli" convert "$work/filled.kst" "$work/image.bin" --type 6
head -c 8192 "$work/image.bin" >"$work/chip.bin"  # the chip's 8192 bytes of the 8194-byte image

settle() { sleep "${1:-0.8}"; }
key() { xdotool key --delay 60 "$@"; settle; }
type_text() { xdotool type --delay 30 "$1"; settle 0.3; }
# A click at X,Y inside the window WINDOW.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; settle; }
shot() {
  settle 0.5
  import -window root "$out/$1.png"
  echo "  $1.png"
}
window_named() { xdotool search --sync --onlyvisible --name "$1" | head -1; }

(cd "$work" && exec "$bin/kesta-px") >"$work/window.log" 2>&1 &
pids+=($!)
main=$(window_named 'Программа')
xdotool windowmove --sync "$main" 0 0
xdotool windowsize --sync "$main" 1024 768
settle 1.5
shot 01-start

# The port: "Конфигурация" lists the serial ports and the virtual adapter below them.
key alt+Cyrillic_ka
shot 02-port-menu
key Up Up Up Up Return

# The virtual adapter's panel: a 24C64 with the fixed data put in from its file.
key alt+Cyrillic_ka Cyrillic_ve
panel=$(window_named 'Виртуальный адаптер KESTA')
settle 1
# The panel's kind list: 24C64 is the third kind.
click "$panel" 272 52
key Home Down Down Return
click "$panel" 273 100
dialog=$(window_named 'Открыть файл микросхемы')
type_text "$work/chip.bin"
key Return
shot 03-virtual-adapter

# The intercom type, then reading the chip.
click "$main" 460 41
shot 04-type
key End Return
key alt+Cyrillic_de Cyrillic_che Down
shot 05-read-menu
key Return
settle 8
shot 06-read-done

# Editing: a key typed into the table of apartment 2.
click "$main" 172 143
type_text "0A1B2C"
key Return
shot 07-editing

# Writing the chip back.
key alt+Cyrillic_de Cyrillic_ze
shot 08-write-menu
key Down Return
settle 2
shot 09-write-question
